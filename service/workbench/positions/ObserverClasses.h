#pragma once
// Unit ObserverClasses: the subjects and observers that chain the levels of the position-parameter dialog. A
// subject holds a holder tree and the holder selected in it; a level below observes the level above and takes its
// selected holder as its own tree; the rows of drop-down lists show a subject's holders or the sub-positions of
// its selected holder.

#include "platform/rtl/Classes.h"

#include <string>
#include <vector>

namespace CUIControls {
class TTntCUIComboBox;
class TTntCUIEdit;
} // namespace CUIControls

namespace CommandWorkbench {

class THolder;
class TSubject;

class IObserver {
public:
    virtual ~IObserver() = default;
    virtual void Update(TSubject* subject) = 0;
};

// Its observers are not owned; the same observer may be attached twice and is then told twice.
class TSubject : public Rtl::TComponent {
    TN_CLASS(TSubject, Rtl::TComponent)
public:
    explicit TSubject(Rtl::TComponent* owner = nullptr) : Rtl::TComponent(owner) {}
    virtual void Attach(IObserver* observer);
    virtual void Detach(IObserver* observer);
    virtual void Notify();

private:
    std::vector<IObserver*> FObservers;
};

class TConcreteSubject : public TSubject {
    TN_CLASS(TConcreteSubject, TSubject)
public:
    // The selected holder is the tree's first holder.
    TConcreteSubject(Rtl::TComponent* owner, THolder* tree);
    THolder* HolderTree() const { return FHolderTree; }
    THolder* SelectedHolder() const { return FSelectedHolder; }
    // Select the holder of the tree with that name or id and notify; nothing when there is none or it is the
    // selected one already.
    void SetSelectedHolder(const std::string& name);
    void SetSelectedHolder(std::int32_t id);

protected:
    void Select(THolder* holder);
    THolder* FHolderTree;
    THolder* FSelectedHolder;
};

// A level below another: its tree is the holder selected above.
class TObserverAndSubject : public TConcreteSubject, public IObserver {
    TN_CLASS(TObserverAndSubject, TConcreteSubject)
public:
    TObserverAndSubject(Rtl::TComponent* owner, TConcreteSubject* observed);
    void Update(TSubject* subject) override;
};

// The row that shows the holders of a subject's tree in a drop-down list.
class TViewObserver : public Rtl::TComponent, public IObserver {
    TN_CLASS(TViewObserver, Rtl::TComponent)
public:
    // Adds itself to the list (which owns it), attaches to the subject and shows its items.
    TViewObserver(std::vector<TViewObserver*>& ownerList, TConcreteSubject* subject,
                  CUIControls::TTntCUIComboBox* displayObject);
    ~TViewObserver() override;

    virtual void SetDisplayItems(TConcreteSubject* subject);
    virtual void OnDisplayObjectChange(Rtl::TObject* sender);
    virtual bool IsVolumeValid() { return true; }
    virtual std::int32_t GetHolderId();
    virtual void SetHolderId(std::int32_t id);
    virtual bool RequiresVolume() { return false; }
    virtual bool HasVolumeDisplayObject() { return false; }
    virtual std::string GetVolume() { return "0"; }

    void Update(TSubject* subject) override;
    // Two or more entries: enabled and visible; one: visible and disabled; none: hidden.
    void UpdateDisplayProperties();
    bool Visible();
    CUIControls::TTntCUIComboBox* DisplayObject() const { return FDisplayObject; }

protected:
    // Fills the list without the change handler running.
    void Fill(const std::vector<std::string>& names, const std::string& selected);
    CUIControls::TTntCUIComboBox* FDisplayObject;
    TConcreteSubject* FSubject;
    THolder* FHolderTree;
    bool FFilling = false;
};

// The row that shows the sub-positions of the selected holder, with a volume box while the shown sub-position
// takes an entered volume.
class TSubPosViewObserver : public TViewObserver {
    TN_CLASS(TSubPosViewObserver, TViewObserver)
public:
    TSubPosViewObserver(std::vector<TViewObserver*>& ownerList, TConcreteSubject* subject,
                        CUIControls::TTntCUIComboBox* displayObject, int volumeLeft, int volumeWidth);

    void SetDisplayItems(TConcreteSubject* subject) override;
    void OnDisplayObjectChange(Rtl::TObject* sender) override;
    bool IsVolumeValid() override;
    std::int32_t GetHolderId() override;
    void SetHolderId(std::int32_t id) override;
    bool RequiresVolume() override;
    bool HasVolumeDisplayObject() override { return FVolume != nullptr; }
    std::string GetVolume() override;
    void SetVolume(const std::string& text);
    void UpdateVolumeDisplay(THolder* subPos);
    CUIControls::TTntCUIEdit* VolumeBox() const { return FVolume; }

private:
    THolder* ShownSubPos();
    CUIControls::TTntCUIEdit* FVolume = nullptr;
    int FVolumeLeft, FVolumeWidth;
};

} // namespace CommandWorkbench
