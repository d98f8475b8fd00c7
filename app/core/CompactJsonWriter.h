#pragma once

#include <QByteArray>
#include <QLatin1StringView>
#include <QStringView>

#include <functional>

namespace kestrovin {

// Writes compact JSON text straight into one UTF-8 buffer, value by value, with no tree
// in between. The caller keeps the structure well formed (a key before each member
// value, every begin closed); the writer only places the commas. OrderedJson writes its
// text through this too, so both give the same bytes for the same values.
class CompactJsonWriter {
public:
    // `expectedSize` is only a capacity hint.
    explicit CompactJsonWriter(qsizetype expectedSize = 0);

    void beginObject();
    void endObject();
    void beginArray();
    void endArray();

    // A member's key; keys written as literals are plain ASCII.
    void key(QLatin1StringView name);
    void key(QStringView name);

    void null();
    void value(bool flag);
    void value(qint64 integer);
    void value(int integer) { value(qint64(integer)); }
    // NaN and infinities have no JSON form and are written as null.
    void value(double number);
    void value(QStringView text);
    void value(QLatin1StringView text);

    // From now on, whenever at least `pieceSize` bytes are waiting after a value, they
    // are handed to `takePiece` and dropped here: a large text then never sits whole in
    // memory. text() and take() give only what was not handed over yet.
    void handOverPieces(qsizetype pieceSize, std::function<void(QByteArrayView)> takePiece);

    const QByteArray& text() const { return m_out; }
    QByteArray take() { return std::move(m_out); }

private:
    void beforeValue();
    void writeString(QStringView text);
    void writeString(QLatin1StringView text);

    void handOverIfFull();

    QByteArray m_out;
    bool m_needsComma = false;
    qsizetype m_pieceSize = 0;
    std::function<void(QByteArrayView)> m_takePiece;
};

} // namespace kestrovin
