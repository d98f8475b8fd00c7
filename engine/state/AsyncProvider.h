#pragma once

#include "engine/state/Container.h"
#include "engine/state/Declaration.h"
#include "engine/state/Family.h"
#include "engine/state/FutureElement.h"

#include <QCoro/QCoroTask>

#include <functional>

namespace kestrovin {

// A holder whose build is a coroutine. Its value is an AsyncValue<T> (loading, value
// or error; the last value is kept while reloading and after an error), and its
// future can be awaited (Container::future, Ref::watchFuture). Only the newest
// build publishes; an older build that ends later is dropped.
//   inline const AsyncProvider<QList<OwnedGame>> libraryGamesProvider(
//       [](Ref ref) -> QCoro::Task<QList<OwnedGame>> { ... co_return games; });
template<typename T>
class AsyncProvider : public Declaration<AsyncProvider<T>, std::function<QCoro::Task<T>(Ref)>> {
    using Base = Declaration<AsyncProvider<T>, std::function<QCoro::Task<T>(Ref)>>;

public:
    using Value = AsyncValue<T>;
    using Builder = std::function<QCoro::Task<T>(Ref)>;

    class Element final : public FutureElement<T> {
    public:
        Element(Container& container, const ElementKey& key, const Builder& build)
            : FutureElement<T>(container, key)
            , m_build(build)
        {
        }

        void performBuild(const std::shared_ptr<BuildState>& build) override
        {
            this->beginBuild();
            run(m_build, build);
        }

    private:
        // Parameters by value: the coroutine outlives this call, and maybe the element.
        static QCoro::Task<> run(Builder builder, std::shared_ptr<BuildState> build)
        {
            std::optional<T> value;
            std::exception_ptr failure;
            try {
                value.emplace(co_await builder(Ref(build)));
            } catch (...) {
                failure = std::current_exception();
            }
            if (!build->isCurrent())
                co_return; // replaced or disposed meanwhile: dropped
            auto* self = static_cast<Element*>(build->element);
            if (failure)
                self->publishError(failure);
            else
                self->publishValue(std::move(*value), false);
        }

        Builder m_build;
    };

    struct FamilySpec {
        explicit FamilySpec(std::function<QCoro::Task<T>(Ref, int)> build)
            : build(std::move(build))
        {
        }
        std::function<QCoro::Task<T>(Ref, int)> build;
    };

    explicit AsyncProvider(Builder build)
        : Base(std::move(build))
    {
    }

    static AsyncProvider familyMember(ElementKey key, const FamilySpec& spec, int appId)
    {
        return AsyncProvider(key, [build = spec.build, appId](Ref ref) { return build(std::move(ref), appId); });
    }

private:
    AsyncProvider(ElementKey key, Builder build)
        : Base(key, std::move(build))
    {
    }
};

template<typename T>
using AsyncFamily = Family<AsyncProvider<T>>;

} // namespace kestrovin
