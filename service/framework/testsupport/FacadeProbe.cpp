/*
 * Records the calls made on the application framework service as text lines, so that a test can
 * read back what its code reported. A TFacadeScope registers the recording class for its own
 * lifetime; calls on any instance of that class add to one file-wide list of lines, and settings
 * go to a file-wide map of sections. Both are shared by all instances and scopes and are used only
 * under gLock. A new scope empties both, while Clear drops the lines alone.
 */
#include "service/framework/testsupport/FacadeProbe.h"

#include "service/framework/definitions/QSLGlobalDefinitions.h"

#include <map>
#include <mutex>

namespace ServiceTestKit {

namespace {

std::mutex gLock;
std::vector<std::string> gLines;
std::map<std::string, std::string> gSections; // the settings sections as text, while a scope lives

void Add(std::string line) {
    std::lock_guard<std::mutex> g(gLock);
    gLines.push_back(std::move(line));
}

using ServiceDefinitions::TAlarmAction;

// Builds the fields shared by alarms and errors. Action item i sets bit i, so a set holding items
// 0 and 2 gives 1 + 4 = 5, and number 7 from "S" with two parameters and text "T" becomes
// "7|5|S|2|T". Of the parameters only the count is kept.
std::string Report(int no, TAlarmAction actions, const std::string& source, const std::vector<std::string>& params,
                   const std::string& text) {
    int bits = 0;
    for (int i = 0; i < 8; ++i)
        if (actions.Contains(static_cast<ServiceDefinitions::TAlarmActionItem>(i))) bits |= 1 << i;
    return std::to_string(no) + "|" + std::to_string(bits) + "|" + source + "|" + std::to_string(params.size()) + "|" +
           text;
}

class TApplicationFrameworkService : public ServiceDefinitions::TApplicationFrameworkServiceInterface {
    TN_CLASS(TApplicationFrameworkService, ServiceDefinitions::TApplicationFrameworkServiceInterface)
public:
    TApplicationFrameworkService() = default;
    void AddApplicationTraceEntry(Rtl::TDateTime, const std::string& text, const std::string& source,
                                  int level) override {
        Add("app|" + text + "|" + source + "|" + std::to_string(level));
    }
    void AddInstrumentTraceEntry(Rtl::TDateTime, const std::string& text, const std::string& source,
                                 int level) override {
        Add("instr|" + text + "|" + source + "|" + std::to_string(level));
    }
    void RaiseAlarm(int no, TAlarmAction actions, const std::string& source, const std::vector<std::string>& params,
                    const std::string& text) override {
        Add("alarm|" + Report(no, actions, source, params, text));
    }
    void RaiseError(int no, TAlarmAction actions, const std::string& source, const std::vector<std::string>& params,
                    const std::string& text) override {
        Add("error|" + Report(no, actions, source, params, text));
    }
    void SetConfigurationSettings(const std::string& section, Rtl::TStrings* settings) override {
        std::lock_guard<std::mutex> g(gLock);
        // Null settings are stored as an empty text, so the section still counts as set and
        // reading it gives a list, not null.
        gSections[section] = settings ? settings->Text() : std::string();
    }
    // A section never set is none (null).
    Rtl::TStringList* GetConfigurationSettings(const std::string& section) override {
        std::lock_guard<std::mutex> g(gLock);
        const auto found = gSections.find(section);
        if (found == gSections.end()) return nullptr;
        // Each call builds a new list from the kept text and keeps no pointer to it: the caller
        // has to delete it, and changes to it do not reach gSections.
        auto* list = new Rtl::TStringList;
        list->SetText(found->second);
        return list;
    }
    std::string TranslateString(const std::string& text) override { return text; }
    void FindTab(const std::string&, Rtl::TObject*) override {}
};

} // namespace

TFacadeScope::TRealAside::TRealAside() : Real(Rtl::GetClass("TApplicationFrameworkService")) {
    // With no class registered under the name, Real is null and both ends of the scope leave the
    // registry alone.
    if (Real) Rtl::UnRegisterClass(*Real);
}
TFacadeScope::TRealAside::~TRealAside() {
    if (Real) Rtl::RegisterClass(*Real);
}

TFacadeScope::TFacadeScope() : FRegistrar(TApplicationFrameworkService::StaticClass()) {
    Clear();
    // Taken only after Clear has returned: Clear locks gLock itself, and a std::mutex locked twice
    // by one thread would hang or worse.
    std::lock_guard<std::mutex> g(gLock);
    gSections.clear();
}
TFacadeScope::~TFacadeScope() = default;

std::vector<std::string> TFacadeScope::Lines() const { return Lines(""); }

// Compares at position 0 only. The empty prefix matches every line, which the overload without
// arguments relies on.
std::vector<std::string> TFacadeScope::Lines(const std::string& prefix) const {
    std::lock_guard<std::mutex> g(gLock);
    std::vector<std::string> r;
    for (const std::string& l : gLines)
        if (l.rfind(prefix, 0) == 0) r.push_back(l);
    return r;
}

void TFacadeScope::Clear() {
    std::lock_guard<std::mutex> g(gLock);
    gLines.clear();
}

} // namespace ServiceTestKit
