#pragma once
// The rows of the one-column tree lists of the analysis pages and the overview: one text per row and the number
// or item each row stands for.

#include "platform/ui/uikit/TreeList.h"

#include <cstdint>
#include <string>
#include <vector>

namespace AnalysisPanes {

class TAnalysisListRows : public UiKit::ITreeListData {
public:
    int RowCount() override { return static_cast<int>(Texts.size()); }
    std::string CellText(int row, int) override {
        return row >= 0 && row < RowCount() ? Texts[static_cast<std::size_t>(row)] : std::string();
    }
    bool SetCellText(int, int, const std::string&) override { return false; }
    void Clear() {
        Texts.clear();
        Data.clear();
    }
    void Add(const std::string& text, std::intptr_t data) {
        Texts.push_back(text);
        Data.push_back(data);
    }
    std::vector<std::string> Texts;
    std::vector<std::intptr_t> Data;
};

} // namespace AnalysisPanes
