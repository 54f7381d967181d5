#pragma once
// A map from a pair of text keys to interface references: key1 leads to an inner list of key2 texts, each
// holding one counted reference. Keys compare as the platform's sorted string list compares them.

#include "platform/rtl/Classes.h"

#include <string>

namespace Rtl {
class TStringList;
}

namespace BaseRuntime {

struct IStringHashMatrix : Rtl::IInterface {
    TN_INTERFACE(IStringHashMatrix, "{24A699AE-4303-4120-9772-5FFAAECB4FC3}");
    // The key1 texts, each with its inner list as the item's object. The map keeps owning the lists.
    virtual Rtl::TStringList* GetIndex1() = 0;
    // The key2 texts of key1; an absent key1 is entered with an empty list first.
    virtual Rtl::TStringList* GetIndex2(const std::string& key1) = 0;
    // The stored reference, or none.
    virtual Rtl::Intf<Rtl::IInterface> GetItems(const std::string& key1, const std::string& key2) = 0;
    // Enters the keys when absent and stores the reference (none leaves key2 without a value).
    virtual void SetItems(const std::string& key1, const std::string& key2, Rtl::IInterface* item) = 0;
    virtual void Add(const std::string& key1, const std::string& key2, Rtl::IInterface* item) = 0;
    // Removes key2 and its reference; key1 goes too when nothing is left under it.
    virtual void Delete(const std::string& key1, const std::string& key2) = 0;
    // Looks only: creates nothing.
    virtual bool HasItem(const std::string& key1, const std::string& key2) = 0;
};

class TStringHashMatrix : public Rtl::TInterfacedObject, public IStringHashMatrix {
    TN_CLASS(TStringHashMatrix, Rtl::TInterfacedObject, IStringHashMatrix)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    TStringHashMatrix() = default;
    ~TStringHashMatrix() override;

    Rtl::TStringList* GetIndex1() override;
    Rtl::TStringList* GetIndex2(const std::string& key1) override;
    Rtl::Intf<Rtl::IInterface> GetItems(const std::string& key1, const std::string& key2) override;
    void SetItems(const std::string& key1, const std::string& key2, Rtl::IInterface* item) override;
    void Add(const std::string& key1, const std::string& key2, Rtl::IInterface* item) override;
    void Delete(const std::string& key1, const std::string& key2) override;
    bool HasItem(const std::string& key1, const std::string& key2) override;

private:
    Rtl::TStringList* Outer();
    Rtl::TStringList* FindInner(const std::string& key1) const;
    Rtl::TStringList* FOuter = nullptr;
};

} // namespace BaseRuntime
