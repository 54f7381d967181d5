/*
 * Moves filter values between an XML document held in memory and a filter set, and loads or saves
 * that document by serial number. A load replaces FDoc only after parsing succeeds; the Get
 * methods then copy attributes into the filters, and the Set methods copy them back into elements
 * the document already has. Nothing reaches the disk until SaveXmlFile. Without a loaded document
 * the Get and Set methods do nothing, because Children returns an empty list.
 */
#include "service/checks/objects/XmlFiltersDoc.h"

#include "platform/rtl/Exceptions.h"
#include "platform/settings/SettingsStore.h"
#include "service/framework/definitions/QSLGlobalDefinitions.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <array>
#include <filesystem>

namespace CheckObjects {

using namespace CheckCore;

namespace {

constexpr char kAlarmSource[] = "Thermion\u00ae 7 II Service Software";
constexpr int kFlatParams = NumberOfFlatFieldParams;

// The number goes out twice, as an argument and at the front of the text, as in "640002004 Unable
// to load file ...". Without a framework instance the report is dropped.
void Report(bool error, int number, const std::string& text) {
    auto* framework = ServiceDefinitions::TApplicationFrameworkServiceInterface::GetInstance();
    if (!framework) return;
    const std::string message = std::to_string(number) + " " + text;
    if (error) framework->RaiseError(number, {}, kAlarmSource, {}, message);
    else framework->RaiseAlarm(number, {}, kAlarmSource, {}, message);
}

std::string FileOf(const std::string& serialNumber) { return kRefChannelFilePrefix + serialNumber + ".xml"; }

// An attribute that does not convert to a number raises an exception: GetFilterFromXml catches it,
// SetFilterToXml lets it through.
int Read(_xmlNode* node, const char* name) { return XmlAttribute(node, name).AsInteger(); }

void Write(_xmlNode* node, const char* name, int value) {
    // xmlSetProp copies the value, so the temporary string need only last for this call.
    xmlSetProp(node, reinterpret_cast<const xmlChar*>(name), reinterpret_cast<const xmlChar*>(std::to_string(value).c_str()));
}

std::string NameOf(_xmlNode* node) {
    // A missing attribute becomes an empty string rather than an error, so unnamed elements are
    // simply passed over.
    const Rtl::Variant name = XmlAttribute(node, "name");
    return name.IsNull() ? std::string() : name.AsString();
}

bool Exists(const std::string& path) {
    // The error code overload makes an inaccessible path count as absent instead of throwing.
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

// The filter element of the position below a kind's element; null when none has it.
_xmlNode* FilterElement(_xmlNode* kindElement, int position) {
    // The first match wins. Positions are read in document order, so a bad one ahead of the match
    // raises even though it belongs to another filter.
    for (_xmlNode* child : XmlElements(kindElement))
        if (Read(child, "position") == position) return child;
    return nullptr;
}

// Index i holds the attribute of flat-field parameter i, so "param1" belongs to index 0; reading
// and writing both rely on this order.
constexpr std::array<const char*, kFlatParams> kParamNames{"param1", "param2", "param3", "param4", "param5", "param6"};

} // namespace

std::string TXmlFiltersDoc::DefaultFileName() { return CheckFilePath(FileOf("")); }

std::string TXmlFiltersDoc::InstrumentFileName(const std::string& serialNumber) {
    return (std::filesystem::path(Settings::Folder(Settings::TRootKey::CurrentUser)) / FileOf(serialNumber)).string();
}

bool TXmlFiltersDoc::IsPlainSerial(const std::string& serialNumber) {
    // Two dots in a row are refused anywhere: "A.1" passes, "A..1" does not.
    if (serialNumber.empty() || serialNumber.find("..") != std::string::npos) return false;
    for (const char c : serialNumber) {
        // Explicit ASCII ranges keep the result independent of the locale and let no path
        // separator through.
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '_' || c == '.';
        if (!plain) return false;
    }
    return true;
}

bool TXmlFiltersDoc::Load(const std::string& fileName) {
    // Parsed into a local first, so that a failure keeps the previous document.
    TXmlDocument doc = LoadXmlDocument(fileName);
    if (!doc) return false;
    FDoc = std::move(doc);
    return true;
}

void TXmlFiltersDoc::LoadDefaultXmlFile() {
    const std::string path = DefaultFileName();
    if (!Exists(path) || !Load(path)) Report(true, kXmlDefaultLoadError, "Unable to load default file " + FileOf(""));
}

void TXmlFiltersDoc::LoadInstrumentXmlFile(const std::string& serialNumber) {
    // Checked before the serial is used to build a path.
    if (!IsPlainSerial(serialNumber)) {
        Report(false, kXmlLoadAlarm, "Unable to load file " + FileOf(serialNumber));
        return;
    }
    const std::string path = InstrumentFileName(serialNumber);
    // Only a missing file falls back to the default. One that exists but cannot be parsed raises
    // the alarm, and the earlier document, if there is one, stays active.
    if (!Exists(path)) LoadDefaultXmlFile();
    else if (!Load(path)) Report(false, kXmlLoadAlarm, "Unable to load file " + FileOf(serialNumber));
}

void TXmlFiltersDoc::SaveXmlFile(const std::string& serialNumber) {
    // The order matters: the serial is checked before it forms a path, and FDoc before it is
    // passed on. xmlSaveFormatFileEnc returns the bytes written or -1, and format 0 adds no
    // indentation.
    const bool saved = IsPlainSerial(serialNumber) && FDoc &&
                       xmlSaveFormatFileEnc(InstrumentFileName(serialNumber).c_str(), FDoc.get(), "UTF-8", 0) >= 0;
    if (!saved) Report(true, kXmlSaveError, "Unable to create file " + FileOf(serialNumber));
}

std::vector<_xmlNode*> TXmlFiltersDoc::Children() const {
    _xmlNode* root = FDoc ? XmlRoot(FDoc.get()) : nullptr;
    return root ? XmlElements(root) : std::vector<_xmlNode*>{};
}

void TXmlFiltersDoc::GetFiltersFromXml(TVktFilters& filters) {
    // Each call walks the whole document, so the shared settings such as the cover marker
    // positions are read again for every filter.
    for (int i = 0; i < filters.NumberOfExFilters(); ++i) GetFilterFromXml("excitation", filters.GetExFilter(i), filters);
    for (int i = 0; i < filters.NumberOfEmFilters(); ++i) GetFilterFromXml("emission", filters.GetEmFilter(i), filters);
}

void TXmlFiltersDoc::GetFilterFromXml(const std::string& kind, TVktFilter& filter, TVktFilters& filters) {
    // At most one of the two is expected to be set; it selects the Update to call, as only
    // excitation filters carry a reference channel factor.
    auto* ex = dynamic_cast<TVktExFilter*>(&filter);
    auto* em = dynamic_cast<TVktEmFilter*>(&filter);
    // The filter's values as read so far; what an error interrupts stays copied.
    int waveLength = filter.WaveLength(), bandWidth = filter.BandWidth(), type = filter.FilterType(),
        date = filter.Date(), factor = ex ? ex->RefChannelFactor() : 0;
    std::array<int, kFlatParams> params{};
    for (int i = 0; i < kFlatParams; ++i) params[std::size_t(i)] = filter.GetFlatFieldParam(i);
    // True only while a matching element has been entered and its values are not yet copied.
    bool found = false;
    // Update takes all values at once, so those not yet read go back as the filter had them. If
    // "type" fails to convert, the new wavelength and bandwidth are stored with the old type, date
    // and parameters.
    auto commit = [&] {
        if (!found) return;
        const auto& p = params;
        if (ex) ex->Update(filter.Position(), waveLength, bandWidth, type, date, factor, p[0], p[1], p[2], p[3], p[4], p[5]);
        else if (em) em->Update(filter.Position(), waveLength, bandWidth, type, date, p[0], p[1], p[2], p[3], p[4], p[5]);
    };
    try {
        for (_xmlNode* child : Children()) {
            const std::string name = NameOf(child);
            if (name == "coverMarker") {
                filters.ExMarkerDetectionFilterPos = Read(child, "exPosition");
                filters.EmMarkerDetectionFilterPos = Read(child, "emPosition");
            } else if (name == "lampIntensity") {
                filters.LampIntensityFilterPos = Read(child, "exPosition");
            } else if (name == "fluorScalingFactor") {
                filters.FluorScalingFactor = Read(child, "scalingFactor");
            } else if (name == "eepromStructureType") {
                filters.EepromStructureType = Read(child, "structureType");
            } else if (name == "lampMinIntensity") {
                filters.LampMinIntensity = Read(child, "minIntensity");
            } else if (name == kind) {
                _xmlNode* element = FilterElement(child, filter.Position());
                if (!element) continue;
                // Set before the first read, so that the handler below also commits a partly read
                // element.
                found = true;
                waveLength = Read(element, "waveLength");
                bandWidth = Read(element, "bandWidth");
                type = Read(element, "type");
                date = Read(element, "date");
                if (kind == "excitation") factor = Read(element, "refChannelFactor");
                for (int i = 0; i < kFlatParams; ++i) params[std::size_t(i)] = Read(element, kParamNames[std::size_t(i)]);
                commit();
                // Cleared so that an error in a later element does not commit the same values
                // again.
                found = false;
            }
        }
    } catch (const std::exception&) {
        // Does nothing when the error came from outside this filter's element. Shared settings
        // already read stay changed, and the remaining elements are not visited.
        commit();
        Report(false, kXmlParseAlarm, "Unable parse file " + FileOf(""));
    }
}

void TXmlFiltersDoc::SetFiltersToXml(TVktFilters& filters) {
    for (int i = 0; i < filters.NumberOfExFilters(); ++i) SetFilterToXml(filters.GetExFilter(i), filters);
    for (int i = 0; i < filters.NumberOfEmFilters(); ++i) SetFilterToXml(filters.GetEmFilter(i), filters);
}

// Shared settings are written on every call, whichever filter is passed. An exception leaves the
// attributes written so far in the document.
void TXmlFiltersDoc::SetFilterToXml(const TVktFilter& filter, TVktFilters& filters) {
    const auto* ex = dynamic_cast<const TVktExFilter*>(&filter);
    for (_xmlNode* child : Children()) {
        const std::string name = NameOf(child);
        if (name == "coverMarker") {
            Write(child, "exPosition", filters.ExMarkerDetectionFilterPos);
            Write(child, "emPosition", filters.EmMarkerDetectionFilterPos);
        } else if (name == "lampIntensity") {
            Write(child, "exPosition", filters.LampIntensityFilterPos);
        } else if (name == "fluorScalingFactor") {
            Write(child, "scalingFactor", filters.FluorScalingFactor);
        } else if (name == "eepromStructureType") {
            Write(child, "structureType", filters.EepromStructureType);
        } else if (name == "lampMinIntensity") {
            // The element is found by the filter's own name here, whereas reading uses the kind
            // passed in.
            Write(child, "minIntensity", filters.LampMinIntensity);
        } else if (name == filter.Name()) {
            _xmlNode* element = FilterElement(child, filter.Position());
            // A position the document lacks is skipped, not created, so the loaded file decides
            // which filters can be stored.
            if (!element) continue;
            Write(element, "waveLength", filter.WaveLength());
            Write(element, "bandWidth", filter.BandWidth());
            Write(element, "type", filter.FilterType());
            Write(element, "date", filter.Date());
            // Emission filters have no such factor, so their elements do not gain the attribute.
            if (ex) Write(element, "refChannelFactor", ex->RefChannelFactor());
            for (int i = 0; i < kFlatParams; ++i) Write(element, kParamNames[std::size_t(i)], filter.GetFlatFieldParam(i));
        }
    }
}

} // namespace CheckObjects
