#pragma once
// An owning pointer for objects of the object model, which end by Free (BeforeDestruction, then the destructor)
// and never by delete:
//
//   Rtl::TOwned<TStringList> names(Rtl::New<TStringList>());   // or Rtl::NewOwned<TStringList>()
//
// frees the object when the variable goes: a scope's temporary object, or a member that its owner frees when it
// is destroyed. release() hands the object on without freeing it.

#include "platform/rtl/Object.h"

#include <memory>
#include <utility>

namespace Rtl {

struct TFreeDeleter {
    template <class T>
    void operator()(T* object) const {
        if (object) object->Free();
    }
};

template <class T>
using TOwned = std::unique_ptr<T, TFreeDeleter>;

template <class T, class... A>
TOwned<T> NewOwned(A&&... args) {
    return TOwned<T>(New<T>(std::forward<A>(args)...));
}

} // namespace Rtl
