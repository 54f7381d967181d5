#pragma once
// The external data store (kind 1, "External"): the content of each data row in a file of its own, spread
// over a fixed tree of directories below a root folder, with an index file "index.iff" at the root that
// records the tree's shape. The data rows themselves stay in table data.
//
// Configuration (an XML text):
//   <ExternalData version="2"><path>/srv/vantor/data</path><width>16</width><depth>2</depth></ExternalData>
// Version 1 (or no version) places a data identifier by its number (widths 1, 4, 16 or 256, depth 1 or 2);
// version 2 by the CRC-32/BZIP2 checksum of its text (widths 1 to 256, depth 1 to 3). Paths may be written
// with "\" or "/".
//
// A file is replaced by writing a new file beside it and renaming it over the old one, so a failed write never
// leaves half a content behind.

#include "objectserver/store/xdmDataStore.h"

#include "platform/rtl/Classes.h"

#include <cstdint>
#include <string>

namespace Vantor4 {

struct IxdmExternal : Rtl::IInterface {
    TN_INTERFACE(IxdmExternal, "{C8D1A2E4-5B7F-4C3A-9E61-2F4B8D0C7A15}");
    // Reads and checks the configuration (code 61); a failure (code 5, logged) leaves the store unconfigured.
    virtual void Configure(const std::string& configuration, Rtl::Intf<BaseRuntime::ItcError>& error) = 0;
    // Builds a new tree or validates the one there; enabled exactly when this succeeds.
    virtual void Open(Rtl::Intf<BaseRuntime::ItcError>& error) = 0;
    virtual std::string Root() = 0;
    virtual std::int32_t Width() = 0;
    virtual std::int32_t Depth() = 0;
    virtual std::int32_t HashVersion() = 0;
    virtual bool IsConfigured() = 0;
    // The file that holds a data identifier's content. Hash version 0 reads the identifier as a 32-bit decimal
    // number (Rtl::EConvertError otherwise).
    virtual std::string FileName(const std::string& id) = 0;
};

class TxdmExternal : public Rtl::TInterfacedObject, public IxdmDataStore, public IxdmExternal {
    TN_CLASS(TxdmExternal, Rtl::TInterfacedObject, IxdmDataStore, IxdmExternal)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    static constexpr const char* IndexFileName = "index.iff";
    static constexpr const char* IndexChunk = "XTRN";

    TxdmExternal() = default;

    // IxdmDataStore
    Rtl::Intf<IxdmDataStore> Clone() override;
    void DeleteData(const std::string& id, Rtl::Intf<BaseRuntime::ItcError>& error) override;
    std::uint8_t DataStoreMethod() override { return dsmExternal; }
    bool IsEnabled() override { return FEnabled; }
    bool IsReadOnly() override { return FReadOnly; }
    void ReadBinary(const std::string& id, Rtl::Intf<BaseRuntime::ImemReadOnly>& data,
                    Rtl::Intf<BaseRuntime::ItcError>& error) override;
    void ReadText(const std::string& id, std::string& text, Rtl::Intf<BaseRuntime::ItcError>& error) override;
    void WriteBinary(const std::string& id, BaseRuntime::ImemReadOnly* data,
                     Rtl::Intf<BaseRuntime::ItcError>& error) override;
    void WriteText(const std::string& id, const std::string& text, Rtl::Intf<BaseRuntime::ItcError>& error) override;

    // IxdmExternal
    void Configure(const std::string& configuration, Rtl::Intf<BaseRuntime::ItcError>& error) override;
    void Open(Rtl::Intf<BaseRuntime::ItcError>& error) override;
    std::string Root() override { return FRoot; }
    std::int32_t Width() override { return FWidth; }
    std::int32_t Depth() override { return FDepth; }
    std::int32_t HashVersion() override { return FHashVersion; }
    bool IsConfigured() override { return FConfigured; }
    std::string FileName(const std::string& id) override;

    void CreateNewEnvironment(Rtl::Intf<BaseRuntime::ItcError>& error);
    void ValidateEnvironment(Rtl::Intf<BaseRuntime::ItcError>& error);
    void CheckDirectoryStructure(const std::string& folder, std::int32_t levels, Rtl::Intf<BaseRuntime::ItcError>& error);

    // Whether a width and a depth make a tree of the hash version.
    static bool IsValidWidth(std::int32_t hashVersion, std::int32_t width);
    static bool IsValidDepth(std::int32_t hashVersion, std::int32_t depth);

private:
    void Reset();
    void CreateSubdirectories(const std::string& folder, std::int32_t depth, Rtl::Intf<BaseRuntime::ItcError>& error);
    bool WriteFile(const std::string& id, const std::string& bytes, Rtl::Intf<BaseRuntime::ItcError>& error);
    std::string IndexPath() const { return FRoot + IndexFileName; }

    std::string FRoot;
    std::int32_t FWidth = -1;
    std::int32_t FDepth = -1;
    std::int32_t FHashVersion = 0;
    bool FConfigured = false;
    bool FEnabled = false;
    bool FReadOnly = false;
};

struct CoxdmExternal {
    // Configures and opens the store; the first failing record is raised as ExdmError, so a store whose tree is
    // broken is never handed out.
    static Rtl::Intf<IxdmDataStore> CreateInstance(const std::string& configuration);
    // An unconfigured store.
    static Rtl::Intf<IxdmDataStore> CreateInstance();
};

} // namespace Vantor4
