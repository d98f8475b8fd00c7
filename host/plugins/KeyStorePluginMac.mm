#include "host/plugins/KeyStorePlugin.h"

#include "engine/channels/ChannelNames.h"
#include "engine/channels/MethodChannel.h"

#import <Foundation/Foundation.h>
#import <Security/Security.h>

namespace kestrovin::host {

namespace {

NSString* const kService = @"com.kestrovin.app";

NSMutableDictionary* itemQuery(const QString& key)
{
    return [@{
        (__bridge id)kSecClass : (__bridge id)kSecClassGenericPassword,
        (__bridge id)kSecAttrService : kService,
        (__bridge id)kSecAttrAccount : key.toNSString(),
    } mutableCopy];
}

[[noreturn]] void fail(OSStatus status)
{
    throw PlatformException({QStringLiteral("keychain"), QStringLiteral("Keychain error %1").arg(status), status});
}

QVariant readKey(const QString& key)
{
    NSMutableDictionary* query = itemQuery(key);
    query[(__bridge id)kSecReturnData] = @YES;
    query[(__bridge id)kSecMatchLimit] = (__bridge id)kSecMatchLimitOne;
    CFTypeRef result = nullptr;
    const OSStatus status = SecItemCopyMatching((__bridge CFDictionaryRef)query, &result);
    if (status == errSecItemNotFound)
        return {};
    if (status != errSecSuccess)
        fail(status);
    NSData* data = (__bridge_transfer NSData*)result;
    return QString::fromUtf8(static_cast<const char*>(data.bytes), static_cast<qsizetype>(data.length));
}

void writeKey(const QString& key, const QString& value)
{
    const QByteArray bytes = value.toUtf8();
    NSData* data = [NSData dataWithBytes:bytes.constData() length:static_cast<NSUInteger>(bytes.size())];
    NSMutableDictionary* query = itemQuery(key);
    OSStatus status = SecItemUpdate((__bridge CFDictionaryRef)query,
                                    (__bridge CFDictionaryRef) @{(__bridge id)kSecValueData : data});
    if (status == errSecItemNotFound) {
        query[(__bridge id)kSecValueData] = data;
        query[(__bridge id)kSecAttrAccessible] = (__bridge id)kSecAttrAccessibleAfterFirstUnlockThisDeviceOnly;
        status = SecItemAdd((__bridge CFDictionaryRef)query, nullptr);
    }
    if (status != errSecSuccess)
        fail(status);
}

void deleteKey(const QString& key)
{
    const OSStatus status = SecItemDelete((__bridge CFDictionaryRef)itemQuery(key));
    if (status != errSecSuccess && status != errSecItemNotFound)
        fail(status);
}

} // namespace

void KeyStorePlugin::registerWith(PluginRegistrar* registrar)
{
    const QString channel = QString::fromLatin1(channels::keyStore);
    MethodTable table;
    table.onSync(QStringLiteral("read"), [](const MethodCall& call) {
        return readKey(call.argument(QStringLiteral("key")).toString());
    });
    table.onSync(QStringLiteral("write"), [](const MethodCall& call) {
        writeKey(call.argument(QStringLiteral("key")).toString(), call.argument(QStringLiteral("value")).toString());
        return QVariant();
    });
    table.onSync(QStringLiteral("delete"), [](const MethodCall& call) {
        deleteKey(call.argument(QStringLiteral("key")).toString());
        return QVariant();
    });
    registrar->setMethodHandler(channel, table.handler(channel));
}

} // namespace kestrovin::host
