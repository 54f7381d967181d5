#pragma once
// The controller information the application reports (control query 13) in its three formats: a header line
// with the overall states and the format, then a block of lines per controller.

#include "instrument/controller/IaBuildPolicy.h"
#include <memory>
#include <string>
#include <vector>

namespace TN_IA_NAMESPACE {

struct TRTControllerAppInfo {
    std::string Name, Version, Build;
    int Number = 0;
};

struct TRTControllerPrintInfo {
    std::string Text[4];
};

class TRTControllerInfo {
public:
    virtual ~TRTControllerInfo() = default;
    std::string Name = "???";
    int Category = 0; // 0: the controller's software comes from the PC
    int FirstNumber = 0;  // slave address
    int SecondNumber = 0; // sub-slave address
    int StatusCode = 0;
    TRTControllerAppInfo Found, Expected, Third;
    TRTControllerPrintInfo PrintInfo;
};

class TRTControllerInfoList {
public:
    virtual ~TRTControllerInfoList() = default;
    void ReadFromString(const std::string& text);
    virtual void ReadFromStringList(const std::vector<std::string>& lines);
    void ReadVersion1(const std::vector<std::string>& lines);
    void ReadVersion2(const std::vector<std::string>& lines);
    void ReadVersion3(const std::vector<std::string>& lines);

    int GetCount() const { return static_cast<int>(FItems.size()); }
    void SetCount(int count);
    TRTControllerInfo& GetItem(int index) const;
    virtual TRTControllerInfo& CreateItem();
    int GetNextCtrlWithStatus(int start, int category, int statusCode) const;

    int HeaderA = 0; // controllers whose software comes from the PC: 1 all right, 0 mismatch, -1 access error
    int HeaderB = 1; // the other controllers
    int Format = -1;

private:
    void ReadBlocks(const std::vector<std::string>& lines, int first, int size, int count, int format);
    std::vector<std::unique_ptr<TRTControllerInfo>> FItems;
};

// The reply's lines, carriage returns dropped.
std::vector<std::string> SplitReplyLines(const std::string& text);

} // namespace TN_IA_NAMESPACE
