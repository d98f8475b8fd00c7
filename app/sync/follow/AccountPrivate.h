#pragma once

#include "engine/state/Notifier.h"
#include "engine/state/NotifierProvider.h"
#include "engine/state/ValueProvider.h"

namespace kestrovin {

// Whether the current account is known to have a private Steam profile: the Web API
// client's private mark for its Steam id, re-read whenever that mark changes. An
// expired mark reads as not private; no account is never private.
class AccountPrivateFlag : public Notifier<bool> {
public:
    bool build(Ref ref) override;
};

extern const NotifierProvider<AccountPrivateFlag> accountPrivateFlagProvider;
extern const ValueProvider<bool> accountPrivateProvider;

} // namespace kestrovin
