#pragma once
// Position parameters: the position text a command carries for a place in the instrument (holder, sub-position
// and volume per level, the deepest level first), and the holder graph the choices come from, built from the
// command's specification file (which holders a parameter starts from) and the instrument layout file (what
// every holder holds and carries).

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Object.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace CommandWorkbench {

// A defect of the layout or of a specification file (an element without the attribute that identifies it).
TN_DECLARE_EXCEPTION(EHolderGraph, Rtl::Exception);

inline constexpr const char* LayoutFileName = "RackAndDispoSpecification.xml";

// The published position text of a command's position parameter.
class TPosPara : public Rtl::TPersistent {
    TN_CLASS(TPosPara, Rtl::TPersistent)
public:
    static const Rtl::TPropertyTable& PublishedProperties();
    std::string PosPara;
};

// A place in the holder graph; a plain holder is a leaf that holds and carries nothing.
class THolder {
public:
    // maxVolume -1: no volume; 0: a volume is required but always 0; above 0: 0 to this value is entered.
    THolder(std::string name, std::int32_t id, std::int32_t maxVolume);
    virtual ~THolder();
    THolder(const THolder&) = delete;
    THolder& operator=(const THolder&) = delete;

    virtual THolder* FirstHolder() const { return nullptr; }
    virtual void AssignHolderNamesTo(std::vector<std::string>& names) const { names.clear(); }
    virtual THolder* GetHolderForName(const std::string&) const { return nullptr; }
    virtual THolder* GetHolderForId(std::int32_t) const { return nullptr; }
    virtual void AssignSubPosNamesTo(std::vector<std::string>& names) const { names.clear(); }
    virtual THolder* GetSubPosForName(const std::string&) const { return nullptr; }
    virtual THolder* GetSubPosForId(std::int32_t) const { return nullptr; }

    std::int32_t GetId() const { return FId; }
    const std::string& GetName() const { return FName; }
    std::int32_t MaxVolume() const { return FMaxVolume; }
    bool CanEditVolume() const { return FMaxVolume > 0; }
    bool RequiresVolume() const { return FMaxVolume >= 0; }
    // A volume text in 0..maximum volume; otherwise an alarm (source "THolder") says why, and false.
    bool IsVolumeValid(const std::string& volume) const;

private:
    std::string FName;
    std::int32_t FId;
    std::int32_t FMaxVolume;
};

// A holder with the holders it carries and its sub-positions, both in insertion order and owned.
class TCompositeHolder : public THolder {
public:
    using THolder::THolder;

    // A missing object is ignored.
    void AddHolder(std::unique_ptr<THolder> holder);
    void AddSubPos(std::unique_ptr<THolder> subPos);
    const std::vector<std::unique_ptr<THolder>>& Holders() const { return FHolders; }
    const std::vector<std::unique_ptr<THolder>>& SubPositions() const { return FSubPositions; }

    THolder* FirstHolder() const override;
    void AssignHolderNamesTo(std::vector<std::string>& names) const override;
    THolder* GetHolderForName(const std::string& name) const override;
    THolder* GetHolderForId(std::int32_t id) const override;
    void AssignSubPosNamesTo(std::vector<std::string>& names) const override;
    THolder* GetSubPosForName(const std::string& name) const override;
    THolder* GetSubPosForId(std::int32_t id) const override;

private:
    std::vector<std::unique_ptr<THolder>> FHolders;
    std::vector<std::unique_ptr<THolder>> FSubPositions;
};

// A starting holder of a position parameter, as its specification file names it.
struct TPositionNode {
    std::optional<std::string> Name;      // none: the element has no name
    std::vector<std::string> AllowedSubPositions; // empty: no restriction
};

// Builds holder graphs. Both files are read from the specification folder (SpecificationFolder()); the layout
// is held only while one operation runs.
class THolderGraphFactory {
public:
    THolderGraphFactory();
    ~THolderGraphFactory();
    THolderGraphFactory(const THolderGraphFactory&) = delete;
    THolderGraphFactory& operator=(const THolderGraphFactory&) = delete;

    // The root "Positions" (id -1, no volume) of a new graph of the holders the parameter may start from.
    std::unique_ptr<TCompositeHolder> MakeHolderGraph(std::int32_t componentId, const std::string& commandName,
                                                      const std::string& paraName);
    // The indexes into the numbers of a position text at which a holder id stands, as decimal texts.
    std::vector<std::string> MakeNoneSubpositionList(const std::vector<std::string>& numbers);
    // The starting holders of the parameter in that file, or none (a file that cannot be loaded is reported in
    // a message box and holds none).
    std::optional<std::vector<TPositionNode>> GetAllPositionsFor(const std::string& specFile,
                                                                 const std::string& commandName,
                                                                 const std::string& paraName);
    // Adds the named holder and everything it carries, recursively; a holder already on the path to it is not
    // followed again, so a layout whose holders carry each other still ends.
    void BuildGraph(TCompositeHolder& root, const std::string& holderName, const std::vector<std::string>& allowed,
                    TCompositeHolder* parent, bool topLevel);
    // Loads the layout; raises EHolderGraph "Could not load file %s." when it cannot.
    void GetInstrumentLayout();

private:
    struct TLayout;
    void BuildGraph(TCompositeHolder& root, const std::string& holderName, const std::vector<std::string>& allowed,
                    TCompositeHolder* parent, bool topLevel, std::vector<std::string>& path);
    std::unique_ptr<TLayout> FLayout;
};

} // namespace CommandWorkbench
