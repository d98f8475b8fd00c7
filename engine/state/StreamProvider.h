#pragma once

#include "engine/state/Container.h"
#include "engine/state/Declaration.h"
#include "engine/state/Family.h"
#include "engine/state/FutureElement.h"
#include "engine/state/StreamSink.h"

#include <functional>

namespace kestrovin {

enum class StreamEmits {
    changesOnly, // a value equal to the current one is dropped
    everyValue,  // every value is passed on, also one equal to the current one
};

// A holder fed by a source: the build starts the source and hands it the sink, and
// registers with ref.onDispose whatever stops it. The value is an AsyncValue<T>
// (loading until the first value); the future is the build's first value.
//   inline const StreamProvider<std::optional<int>> runningAppIdProvider(StreamEmits::changesOnly,
//       [](Ref ref, StreamSink<std::optional<int>> sink) { ... });
template<typename T>
struct StreamSpec {
    StreamEmits emits;
    std::function<void(Ref, StreamSink<T>)> build;
};

template<typename T>
class StreamProvider : public Declaration<StreamProvider<T>, StreamSpec<T>> {
    using Base = Declaration<StreamProvider<T>, StreamSpec<T>>;

public:
    using Value = AsyncValue<T>;
    using Builder = std::function<void(Ref, StreamSink<T>)>;

    class Element final : public FutureElement<T> {
    public:
        Element(Container& container, const ElementKey& key, const StreamSpec<T>& spec)
            : FutureElement<T>(container, key)
            , m_emits(spec.emits)
            , m_build(spec.build)
        {
        }

        void performBuild(const std::shared_ptr<BuildState>& build) override
        {
            this->beginBuild();
            m_build(Ref(build), StreamSink<T>(build, &Element::pass, &Element::fail));
        }

    private:
        static void pass(BuildState& build, T value)
        {
            auto* self = static_cast<Element*>(build.element);
            const AsyncValue<T>& now = self->state();
            if (self->m_emits == StreamEmits::changesOnly && now.hasValue() && !now.isLoading() && !now.hasError()
                && now.value() == value)
                return;
            self->publishValue(std::move(value), self->m_emits == StreamEmits::everyValue);
        }
        static void fail(BuildState& build, std::exception_ptr error)
        {
            static_cast<Element*>(build.element)->publishError(std::move(error));
        }

        StreamEmits m_emits;
        Builder m_build;
    };

    struct FamilySpec {
        FamilySpec(StreamEmits emits, std::function<void(Ref, StreamSink<T>, int)> build)
            : emits(emits)
            , build(std::move(build))
        {
        }
        StreamEmits emits;
        std::function<void(Ref, StreamSink<T>, int)> build;
    };

    StreamProvider(StreamEmits emits, Builder build)
        : Base(StreamSpec<T>{emits, std::move(build)})
    {
    }

    static StreamProvider familyMember(ElementKey key, const FamilySpec& spec, int appId)
    {
        return StreamProvider(key, spec.emits, [build = spec.build, appId](Ref ref, StreamSink<T> sink) {
            build(std::move(ref), std::move(sink), appId);
        });
    }

private:
    StreamProvider(ElementKey key, StreamEmits emits, Builder build)
        : Base(key, StreamSpec<T>{emits, std::move(build)})
    {
    }
};

template<typename T>
using StreamFamily = Family<StreamProvider<T>>;

} // namespace kestrovin
