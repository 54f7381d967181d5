#pragma once
// Unit CXClasses: TMethodList, a list of callbacks (a code address and an object) for components that let several
// listeners watch one event. Empty slots are reused before the list grows; it never shrinks.

#include "platform/rtl/Method.h"

#include <vector>

namespace CXControls {

struct TMethodPtr {
    void* Code = nullptr;
    void* Data = nullptr;
    friend bool operator==(const TMethodPtr& a, const TMethodPtr& b) { return a.Code == b.Code && a.Data == b.Data; }

    template <class Sig>
    static TMethodPtr From(const Rtl::TMethod<Sig>& m) {
        return {reinterpret_cast<void*>(m.Code()), m.Data()};
    }
    template <class Sig>
    Rtl::TMethod<Sig> As() const {
        return Rtl::TMethod<Sig>(reinterpret_cast<typename Rtl::TMethod<Sig>::TCode>(Code), Data);
    }
};

class TMethodList {
public:
    // Assigned: both the code and the object are set.
    static bool MethodAssigned(const TMethodPtr& m) { return m.Code && m.Data; }
    static void FreeMethod(TMethodPtr& m) { m = TMethodPtr(); }

    // Into the first unassigned slot, else a new one (no duplicate check).
    void Add(const TMethodPtr& m);
    // Clears every slot equal to m; the slots after it move down.
    void Remove(const TMethodPtr& m);
    // A bad index raises EListError "List index out of bounds (<index>)".
    void Delete(int index);
    // Moves the hole at index to the end of the list.
    void AlignMethods(int index);
    // Clears every slot; the list keeps its length.
    void Clear();
    // The number of assigned slots.
    int Count() const;
    // The number of slots, assigned or not.
    int Capacity() const { return static_cast<int>(FMethods.size()); }
    int IndexOf(const TMethodPtr& m) const;
    // A bad index raises EListError "List index out of bounds (<index>)".
    TMethodPtr GetItem(int index) const;

    template <class Sig>
    void Add(const Rtl::TMethod<Sig>& m) {
        Add(TMethodPtr::From(m));
    }
    template <class Sig>
    void Remove(const Rtl::TMethod<Sig>& m) {
        Remove(TMethodPtr::From(m));
    }

private:
    void CheckIndex(int index) const;
    std::vector<TMethodPtr> FMethods;
};

} // namespace CXControls
