/*
 * Gives the shared base of the ABT and SAM readers protected steps that a subclass extends. An
 * import runs through DoImportFile and offers header lines to ReadSection, where true means the
 * section was taken. Export runs through WriteSections, and XML through the pair GetAsXMLSections
 * and ParseXMLSections. An override calls the base version as well, so that the shared sections
 * are not lost. Results stay in protected fields that subclasses read directly, so on import the
 * base step has to come first.
 */
#pragma once
// The ABT experiment file of the older carousel software: a text file of sections, each led by a header line
// "^Keyword:". TBase_FileABT holds the sections the ABT file shares with the sample file (volumes, carousel,
// protocols, units, samples) and the read loop; TFileABT adds the other sections of the ABT file, the
// instrument typing after an import, and its XML element "FileABT". Numbers and dates are read and written
// with the text rules of uAbtText, whatever the locale; nothing process-wide changes during an import.

#include "model/support/intImpExpATF.h"
#include "model/support/uAbtText.h"
#include "platform/rtl/Classes.h"

namespace BaseModelSupport {

class TAbtSamples;

// Counted through TInterfacedObject, so an instance belongs in an Rtl::Intf as soon as it is made;
// a raw pointer to it only borrows.
class TBase_FileABT : public Rtl::TInterfacedObject, public IBase_FileABT, public IBase_FileABTImpl {
    TN_CLASS(TBase_FileABT, Rtl::TInterfacedObject, IBase_FileABT, IBase_FileABTImpl)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    TBase_FileABT();

    void ExportFile(const std::string& fileName) override;
    std::string GetDilutionVolume() override { return FDilutionVolume; }
    std::string GetElutionVolume() override { return FElutionVolume; }
    std::string GetErrorMessage() override { return FErrorMessage.Text(); }
    Rtl::TDateTime GetFileCreationDate() override { return FFileCreationDate; }
    std::string GetFileName() override { return FFileName; }
    bool GetIsLoaded() override { return FIsLoaded; }
    bool GetIsValid() override { return FIsValid; }
    std::string GetTNCarousel() override { return FTNCarousel; }
    std::string GetPostElutionProtocol() override { return FPostElutionProtocol; }
    std::string GetProtocol() override { return FProtocol; }
    Rtl::Intf<IAbtSamples> GetSamples() override { return FSamples; }
    std::string GetSampleVolume() override { return FSampleVolume; }
    std::string GetUnits() override { return FUnits; }
    void ImportFile(const std::string& fileName) override;
    // Lets a caller overrule the verdict of the import; the error message and the loaded flag stay
    // as they are.
    void SetIsValid(bool value) override { FIsValid = value; }

    // A subclass that adds fields overrides this and also calls the base version, as TSAMFile
    // does, or values of the previous file would survive into the next import.
    virtual void Clear();
    virtual std::string GetAsXML();
    // The reader is borrowed for the call: TatfData passes the pointer of a temporary that ends
    // with the statement, so it must not be kept.
    virtual void ParseXML(IxmlReader* reader);
    // Joins "<message> (Line <line>, Section <section>)" to the error message; false for an empty message.
    bool CheckForError(const std::string& message, std::int32_t line, const std::string& section);

protected:
    // The place to change an import. ImportFile itself is already defined by
    // TN_ABT_BASE_OPERATIONS in a class that uses the macro, so a second definition there would
    // not compile.
    virtual void DoImportFile(const std::string& fileName);
    virtual std::string GetAsXMLSections();
    // Counterpart of GetAsXMLSections: a tag name changed in one has to change in the other, or
    // the value is lost on the way back.
    virtual void ParseXMLSections(IxmlReader* reader);
    // The section the reader's current line heads; false when its keyword is not one of this class.
    virtual bool ReadSection(IBase_FileABTReader* reader);
    virtual void WriteSections(IBase_FileABTWriter* writer);
    // Overridden so that each kind of file gets its own element name while GetAsXML and ParseXML
    // can stay in the base.
    virtual std::string XMLElementName() const { return "Base_FileABT"; }
    // The date of the file, or the "not found" message.
    bool QueryFileDate();

    // The volumes are kept as text, as are units and protocols; a caller that needs a number has
    // to convert it.
    std::string FDilutionVolume;
    std::string FElutionVolume;
    uAbtText::TJoinedText FErrorMessage;
    // AbtNoDate marks a date that has not been found, so callers compare with it before they use
    // the value.
    Rtl::TDateTime FFileCreationDate = AbtNoDate;
    std::string FFileName;
    bool FIsLoaded = false;
    // Separate from FIsLoaded: a sample file without a carousel entry ends its import loaded but
    // not valid.
    bool FIsValid = false;
    std::string FTNCarousel;
    std::string FPostElutionProtocol;
    std::string FProtocol;
    // TSAMFile calls GetSize on this list right after the base import, so it has to be assigned by
    // then. GetSamples hands out this same object, not a copy.
    Rtl::Intf<IAbtSamples> FSamples;
    // Replace it together with FSamples; otherwise it would point to a list that may already be
    // gone.
    TAbtSamples* FSamplesObject = nullptr; // kept alive by FSamples
    std::string FSampleVolume;
    std::string FUnits;
};

// The operations of IBase_FileABT and IBase_FileABTImpl once more in a class that adds interfaces deriving
// from them, so that both copies reach the base's implementation.
#define TN_ABT_BASE_OPERATIONS(Base)                                                                          \
public:                                                                                                        \
    void ExportFile(const std::string& fileName) override { Base::ExportFile(fileName); }                      \
    std::string GetDilutionVolume() override { return Base::GetDilutionVolume(); }                             \
    std::string GetElutionVolume() override { return Base::GetElutionVolume(); }                               \
    std::string GetErrorMessage() override { return Base::GetErrorMessage(); }                                 \
    Rtl::TDateTime GetFileCreationDate() override { return Base::GetFileCreationDate(); }                      \
    std::string GetFileName() override { return Base::GetFileName(); }                                         \
    bool GetIsLoaded() override { return Base::GetIsLoaded(); }                                                \
    bool GetIsValid() override { return Base::GetIsValid(); }                                                  \
    std::string GetTNCarousel() override { return Base::GetTNCarousel(); }                                     \
    std::string GetPostElutionProtocol() override { return Base::GetPostElutionProtocol(); }                   \
    std::string GetProtocol() override { return Base::GetProtocol(); }                                         \
    Rtl::Intf<IAbtSamples> GetSamples() override { return Base::GetSamples(); }                                \
    std::string GetSampleVolume() override { return Base::GetSampleVolume(); }                                 \
    std::string GetUnits() override { return Base::GetUnits(); }                                               \
    void ImportFile(const std::string& fileName) override { Base::ImportFile(fileName); }                      \
    void SetIsValid(bool value) override { Base::SetIsValid(value); }                                          \
                                                                                                               \
private:

// The base operations are inherited along two paths, from TBase_FileABT and from IFileABT. The
// macro overrides both with calls qualified by the base name, which do not dispatch virtually and
// so cannot call themselves. It ends in a private section, hence the access label that follows it.
class TFileABT : public TBase_FileABT, public IFileABT, public IFileABTImpl {
    TN_CLASS(TFileABT, TBase_FileABT, IFileABT, IFileABTImpl)
    TN_FORWARD_IINTERFACE(TBase_FileABT)
    TN_ABT_BASE_OPERATIONS(TBase_FileABT)
public:
    TFileABT();

    // One definition serves a call on the class and a call through IFileABT, which is how TatfData
    // resets the file.
    void Clear() override;
    Rtl::TDateTime GetABTDateTime() override { return FABTDateTime; }
    Rtl::TDateTime GetAnalysisDate() override { return FAnalysisDate; }
    std::string GetAnalysisNotes() override { return FAnalysisNotes; }
    std::string GetAnalysisVersion() override { return FAnalysisVersion; }
    std::string GetAsXML() override;
    double GetCalibrationGains(std::int32_t index) override;
    std::string GetCalibrationLED() override { return FCalibrationLED; }
    Rtl::Intf<IAbtCCCoefs> GetCC() override { return FCC; }
    std::string GetComments() override { return FComments; }
    bool GetContinuousMovement() override { return FContinuousMovement; }
    std::string GetExperimentalNotes() override { return FExperimentalNotes; }
    Rtl::Intf<IAbtExternalStandards> GetExternalStandards() override { return FExternalStandards; }
    bool GetGotF() override { return FGotF; }
    TABTInstrumentType GetInstrumentType() override { return FInstrumentType; }
    std::string GetLastModBy() override { return FLastModBy; }
    std::string GetLastModOn() override { return FLastModOn; }
    std::string GetLEDSetting() override { return FLEDSetting; }
    std::string GetMachineNum() override { return FMachineNum; }
    Rtl::Intf<IAbtPrograms> GetPrograms() override { return FPrograms; }
    std::string GetRunVersion() override { return FRunVersion; }
    double GetStandardGains(std::int32_t index) override;
    std::string GetUserName() override { return FUserName; }
    void ParseXML(IxmlReader* reader) override;
    // Not part of the interface, so it can be reached only through a TFileABT pointer or
    // reference.
    std::string GetLink() const { return FLink; }

protected:
    void DoImportFile(const std::string& fileName) override;
    std::string GetAsXMLSections() override;
    void ParseXMLSections(IxmlReader* reader) override;
    // Called with the reader on a header line. An override may test its own keywords before or
    // after the base's; TSAMFile takes one before, because the first taker ends the search.
    bool ReadSection(IBase_FileABTReader* reader) override;
    void WriteSections(IBase_FileABTWriter* writer) override;
    // TatfData::ParseXML looks for a child of exactly this name, so the two strings must change
    // together.
    std::string XMLElementName() const override { return "FileABT"; }

private:
    // The array is taken by reference with its size, so passing anything but three doubles fails
    // to compile. One routine can thus fill either FCalibrationGains or FStandardGains, chosen by
    // the caller along with the keyword.
    void ReadGains(IBase_FileABTReader* reader, const std::string& keyword, double (&gains)[3]);

    bool FGoFSectionRead = false;
    std::string FLink;
    // Held apart from FAnalysisDate and the base's FFileCreationDate; each of the three starts as
    // AbtNoDate on its own.
    Rtl::TDateTime FABTDateTime = AbtNoDate;
    Rtl::TDateTime FAnalysisDate = AbtNoDate;
    std::string FAnalysisNotes;
    std::string FAnalysisVersion;
    double FCalibrationGains[3] = {0, 0, 0};
    std::string FCalibrationLED;
    // Shared by reference, like FPrograms and FExternalStandards: a change made through the
    // getter's result is seen by this file too.
    Rtl::Intf<IAbtCCCoefs> FCC;
    std::string FComments;
    bool FContinuousMovement = false;
    std::string FExperimentalNotes;
    Rtl::Intf<IAbtExternalStandards> FExternalStandards;
    bool FGotF = false;
    // Stays aiUnknown until a type is assigned, so a caller has to allow for that value.
    TABTInstrumentType FInstrumentType = aiUnknown;
    std::string FLastModBy;
    // Plain text, unlike the date fields above, so it cannot be compared with AbtNoDate; empty is
    // its starting value.
    std::string FLastModOn;
    std::string FLEDSetting;
    std::string FMachineNum;
    Rtl::Intf<IAbtPrograms> FPrograms;
    std::string FRunVersion;
    double FStandardGains[3] = {0, 0, 0};
    std::string FUserName;
};

// Hands out the file as an interface. Code that also needs members of the class, as TatfData does,
// creates TFileABT itself and keeps both pointers.
class CoFileABT {
public:
    static Rtl::Intf<IFileABT> CreateInstance();
};

} // namespace BaseModelSupport
