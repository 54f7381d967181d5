#pragma once
// The interfaces of the user-defined analysis: an analysis without a calculation whose user adds typed columns
// and types one value per sample, channel and column; the registry of column types and the analysis service.

#include "analysis/framework/intZDAnalysis.h"
#include "foundation/framework/services/intService.h"

#include <cstdint>
#include <string>

namespace UserDefModel {

// Every error of the user-defined analysis; raised with the severity warning.
TN_DECLARE_NELKO_EXCEPTION(EUserDefined, BaseStore::EKORALException, 7104);

struct IUserDefinedColumn;

struct IUserDefinedColumns : Rtl::IInterface {
    TN_INTERFACE(IUserDefinedColumns, "{5E0B7C2D-41A8-4F36-9C1E-7D2A6B3F8E01}");
    virtual std::int32_t GetCount() = 0;
    virtual Rtl::Intf<IUserDefinedColumn> GetItems(std::int32_t index) = 0;
    virtual Rtl::Intf<IUserDefinedColumn> Add(const std::string& typeName) = 0;
    virtual void Delete(std::int32_t index) = 0;
    virtual std::int32_t IndexOfColumn(IUserDefinedColumn* column) = 0;
    virtual std::int32_t IndexOfName(const std::string& name) = 0;
    virtual bool ValidName(const std::string& name) = 0;
};

struct IUserDefinedAnalysis : virtual AnalysisModel::IChannelAnalysis {
    TN_INTERFACE(IUserDefinedAnalysis, "{5E0B7C2D-41A8-4F36-9C1E-7D2A6B3F8E02}");
    virtual Rtl::Intf<IUserDefinedColumns> GetColumns() = 0;
};

// A column; its name is its header caption.
struct IUserDefinedColumn : BaseStore::IEMNamedObject {
    TN_INTERFACE(IUserDefinedColumn, "{5E0B7C2D-41A8-4F36-9C1E-7D2A6B3F8E03}");
    virtual Rtl::Intf<IUserDefinedColumns> GetContainer() = 0;
    virtual std::string GetTypeName() = 0;
};

// What the column list sets on a column it takes in.
struct IUserDefinedColumnEx : Rtl::IInterface {
    TN_INTERFACE(IUserDefinedColumnEx, "{5E0B7C2D-41A8-4F36-9C1E-7D2A6B3F8E04}");
    virtual void DoSetName(const std::string& name) = 0;
    virtual void SetContainer(IUserDefinedColumns* columns) = 0;
    virtual void SetTypeName(const std::string& name) = 0;
};

struct IUserDefinedColumnTypes : Rtl::IInterface {
    TN_INTERFACE(IUserDefinedColumnTypes, "{5E0B7C2D-41A8-4F36-9C1E-7D2A6B3F8E05}");
    virtual std::int32_t GetCount() = 0;
    virtual std::string GetDescriptions(std::int32_t index) = 0;
    virtual std::string GetNames(std::int32_t index) = 0;
    virtual Rtl::TClass GetTypes(std::int32_t index) = 0;
    virtual std::int32_t IndexOfName(const std::string& name) = 0;
    virtual void RegisterType(const std::string& name, const std::string& description, Rtl::TClass columnClass) = 0;
    virtual void UnregisterType(const std::string& name) = 0;
};

struct IUserDefinedSample : virtual AnalysisModel::IAnalysisSample {
    TN_INTERFACE(IUserDefinedSample, "{5E0B7C2D-41A8-4F36-9C1E-7D2A6B3F8E06}");
    virtual std::string GetData(const std::string& column, std::int32_t channel) = 0;
    virtual void SetData(const std::string& column, std::int32_t channel, const std::string& value) = 0;
};

struct IUserDefinedAnalysisService : BaseRuntime::IService {
    TN_INTERFACE(IUserDefinedAnalysisService, "{5E0B7C2D-41A8-4F36-9C1E-7D2A6B3F8E07}");
    virtual Rtl::Intf<IUserDefinedColumnTypes> GetColumnTypes() = 0;
};

} // namespace UserDefModel
