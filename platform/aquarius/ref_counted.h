// The reference counting every object of the component shares.
#pragma once
#include <atomic>

#include "aquarius.h"

namespace aquarius {

// Starts with no reference: the first holder takes the first one.
template <class Interface>
class RefCounted : public Interface {
public:
    void AddRef() override { count_.fetch_add(1, std::memory_order_relaxed); }
    void Release() override {
        if (count_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
    }

protected:
    RefCounted() = default;
    virtual ~RefCounted() = default;

private:
    std::atomic<long> count_{0};
};

// A new object with the one reference the caller hands on (Create... results).
template <class T>
T* NewReference(T* object) {
    object->AddRef();
    return object;
}

}  // namespace aquarius
