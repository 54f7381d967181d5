/*
 * Finds modules and language summaries by key; a hit moves the collection's cursor, and the entry
 * is then read from the cursor.
 */
#include "service/framework/localisation/LanguageModel.h"

#include "platform/sys/TextCase.h"

namespace LanguageKit {

std::string FoldKey(std::string_view key) { return Sys::AnsiUpperCase(key); }

bool TMLFLanguage::SetMLFModule(std::string_view title) {
    // A miss returns before the assignment, so the module chosen earlier stays current.
    if (!Find(title)) return false;
    CurrentModule = GetMLFModule();
    return true;
}

TMLFLanguageSummary* TMLFLanguageSummaries::Find(std::string_view languageEn) {
    return FItems.FindKey(languageEn) ? GetData() : nullptr;
}

TMLFLanguageSummary* TMLFLanguageSummaries::GetData() const {
    const TMLFSummaryItem* item = FItems.Current();
    return item ? item->Summary.get() : nullptr;
}

void TMLFLanguageSummaries::Add(TMLFLanguageSummaryRef summary) {
    // Null summaries are kept out, so each stored item has one to return.
    if (!summary) return;
    FItems.Add(std::make_unique<TMLFSummaryItem>(TMLFSummaryItem{std::move(summary)}));
}

TMLFLanguageSummary* TMLFLanguageSummaries::Summary(int index) const { return FItems.Item(index)->Summary.get(); }

} // namespace LanguageKit
