#pragma once
// The script object tree: the root offers "Ctrl" (one script object per controller) and "Module" (one per
// module). Every node lists and finds its children by name, case-insensitively; a node creates its children and
// frees them. TCompositeParser walks a dotted path down the tree.

#include "platform/rtl/Classes.h"
#include "service/workbench/commands/Composite.h"

#include <string>

namespace Rtl {
class TStrings;
}

namespace CommandWorkbench {

class TCtrlBlockThermoCycler;
class TCtrlDcMotors;
class TCtrlDetectionControl;
class TCtrlRawdataReduction;
class TModuleRunSequencer;
class TModuleBlockThermoCycler;
class TModuleLamp;
class TModuleLoading;
class TModuleDetection;
class TModuleScanner;
class TModuleDataServer;
class TModuleResourceServer;

// An inner node below the root: its children in a sorted name list with the objects attached. Not counted (the
// root frees it); GetNames gives a new list of the published property names that the caller frees.
class TCompositeNode : public Rtl::TPersistent, public ICompositeMethods {
    TN_CLASS(TCompositeNode, Rtl::TPersistent, ICompositeMethods)
public:
    TCompositeNode();
    ~TCompositeNode() override;
    Rtl::HRESULT QueryInterface(const Rtl::TGUID& iid, void** obj) override;
    std::int32_t _AddRef() override { return -1; }
    std::int32_t _Release() override { return -1; }
    Rtl::TStringList* GetNames() override;
    Rtl::TObject* GetInstanceForName(const std::string& name) override;

protected:
    void AddChild(const std::string& name, Rtl::TObject* child);
    Rtl::TStringList* FChildren;
};

class TController : public TCompositeNode {
    TN_CLASS(TController, TCompositeNode)
public:
    TController();
    static const Rtl::TPropertyTable& PublishedProperties();
    TCtrlBlockThermoCycler* CtrlBlockThermoCycler() const;
    TCtrlDcMotors* CtrlDcMotors() const;
    TCtrlDetectionControl* CtrlDetectionControl() const;
    TCtrlRawdataReduction* CtrlRawdataReduction() const;
};

class TModule : public TCompositeNode {
    TN_CLASS(TModule, TCompositeNode)
public:
    TModule();
    static const Rtl::TPropertyTable& PublishedProperties();
    TModuleRunSequencer* RunSequencer() const;
    TModuleBlockThermoCycler* BlockThermoCycler() const;
    TModuleLamp* Lamp() const;
    TModuleLoading* Loading() const;
    TModuleDetection* Detection() const;
    TModuleScanner* Scanner() const;
    TModuleDataServer* DataServer() const;
    TModuleResourceServer* ResourceServer() const;
};

// The root: "Ctrl" and "Module". GetNames gives its own list, which the caller must not free.
class TCompositeRoot : public Rtl::TComponent, public ICompositeMethods {
    TN_CLASS(TCompositeRoot, Rtl::TComponent, ICompositeMethods)
    TN_FORWARD_IINTERFACE(Rtl::TComponent)
public:
    explicit TCompositeRoot(Rtl::TComponent* owner = nullptr);
    ~TCompositeRoot() override;
    Rtl::TStringList* GetNames() override;
    Rtl::TObject* GetInstanceForName(const std::string& name) override;

private:
    Rtl::TStringList* FNames;
};

struct TCompositeParser {
    // The object the dotted path names[index..] reaches from node: null when a name is missing at some level or
    // the path goes on below an object that has no children.
    static Rtl::TObject* Lookup(Rtl::TStrings* names, int index, ICompositeMethods* node);
};

} // namespace CommandWorkbench
