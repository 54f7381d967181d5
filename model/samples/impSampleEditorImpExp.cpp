/*
 * Moves the sample table to and from columns of text, one property per column. On import, Scan
 * hands the table to the columns; Import then finds each row's sample by its position text and
 * passes the cell to ImportSample, and row failures collect in FImportErrors while the remaining
 * rows go on. On export, a row number is split into a sample of the subset and a selected channel,
 * so sample-level values repeat on each channel row, and the importers accept such repeats. A
 * static object at the end gives the model service the callbacks that register the general
 * columns.
 */
#include "model/samples/impSampleEditorImpExp.h"

#include "model/intChannel.h"
#include "model/intRun.h"
#include "model/samples/impSampleProperties.h"
#include "model/samples/impZDSampleInfo.h"
#include "model/impDUDuvModelSvc.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <unordered_map>

namespace BaseModel {

using Rtl::Intf;

namespace {

constexpr auto Warn = BaseRuntime::NelkoES_Warning;

// The search goes on behind the inserted text, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty, since an empty one is found everywhere
// and the loop would not end.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

std::string ExceptionText(const std::exception& e) {
    // The model's own exceptions carry their text in Message(); others are asked for what().
    if (auto* n = dynamic_cast<const BaseRuntime::ENelkoException*>(&e)) return n->Message();
    return e.what();
}

// The detection format is reached through the experiment, so the table object must also support
// IExperimentDataSource. A missing link gives null, which callers treat as having no channels.
Intf<IDetectionFormat> FormatOf(IAnlsAndSampleInfo* info) {
    if (!info) return nullptr;
    Intf<IExperimentDataSource> data = Rtl::Supports<IExperimentDataSource>(info);
    return data ? intRun::DetectionFormatOf(data.get()) : nullptr;
}

Intf<IChannelList> ChannelsOf(IAnlsAndSampleInfo* info) {
    Intf<IDetectionFormat> format = FormatOf(info);
    return format ? Rtl::Supports<IChannelList>(format) : nullptr;
}

// The texts stand in the order of the active channels; without a channel list the result is empty
// and no filter text matches.
std::vector<std::string> ActiveFilterTexts(IAnlsAndSampleInfo* info) {
    std::vector<std::string> texts;
    if (Intf<IChannelList> channels = ChannelsOf(info))
        for (int i = 0; i < channels->GetActiveCount(); ++i)
            texts.push_back(channels->GetActiveItems(i)->GetWaveLengthsDescription());
    return texts;
}

bool IsInteger(const std::string& text, std::int32_t& value) { return Rtl::TryStrToInt(Rtl::Trim(text), value); }

} // namespace

// Accepts either the sample table itself or an experiment that holds one, and tries the table
// first. Null means neither, and the callers decide whether that is an error.
Intf<IAnlsAndSampleInfo> SampleTableOf(Rtl::IInterface* object) {
    if (!object) return nullptr;
    if (Intf<IAnlsAndSampleInfo> info = Rtl::Supports<IAnlsAndSampleInfo>(object)) return info;
    if (Intf<IExperimentDataSource> data = Rtl::Supports<IExperimentDataSource>(object)) return data->GetAnlsAndSampleInfo();
    return nullptr;
}

// ---- Importer and exporter of the editor

TSampleEditorImporter::TSampleEditorImporter() { TColumnarImporter::SetValidateTargetColumns(false); }

void TSampleEditorImporter::SetInfo(IAnlsAndSampleInfo* info) {
    FInfo = info;
    // The base method is named explicitly: this class's own SetEMObject would work FInfo out again
    // from the object.
    TColumnarImporter::SetEMObject(info);
}

void TSampleEditorImporter::SetEMObject(Rtl::IInterface* value) {
    TColumnarImporter::SetEMObject(value);
    // An object that leads to no sample table leaves FInfo null, also when an earlier object had
    // set it.
    FInfo = SampleTableOf(value);
}

// The position, filter and replicate columns look cells up in the table when they score a column,
// so each column gets the table before the base scan starts. Columns of another kind are passed
// over.
void TSampleEditorImporter::Scan() {
    if (Intf<IColumnImporters> importers = Importers())
        for (int i = 0; i < importers->GetCount(); ++i)
            if (Intf<ISampleEditorColumnImporter> column = Rtl::Supports<ISampleEditorColumnImporter>(importers->GetItems(i)))
                column->SetInfo(FInfo.get());
    TColumnarImporter::Scan();
}

void TSampleEditorExporter::SetInfo(IAnlsAndSampleInfo* info) {
    FInfo = info;
    TColumnarExporter::SetEMObject(info);
}

void TSampleEditorExporter::SetEMObject(Rtl::IInterface* value) {
    TColumnarExporter::SetEMObject(value);
    FInfo = SampleTableOf(value);
}

bool TSampleEditorExporter::GetCanExport() { return TColumnarExporter::GetCanExport() && FInfo; }

// One row is written for each selected channel of each sample in the subset: 3 samples and 2
// selected channels give 6 rows. Export splits row numbers by the same channel count, so the two
// must change together. Without a table, detection format or subset there are no rows.
std::int32_t TSampleEditorExporter::GetRowCount() {
    if (!FInfo || !FormatOf(FInfo.get()) || !FSubset) return 0;
    Intf<ISampleList> samples = FSubset->GetSampleList();
    Intf<IEMIntegerSet> selected = FInfo->GetSelectedChannels();
    if (!samples || !selected) return 0;
    return Rtl::As<IEMList>(samples)->GetCount() * selected->GetCount();
}

bool TSampleEditorExporter::ExportColumn(IColumnExporter* exporter) {
    Intf<IBaseProperyExporter> column = Rtl::Supports<IBaseProperyExporter>(exporter);
    if (!column) return false;
    // This comes before the test for the table, so such a column is accepted even when no table is
    // set.
    if (column->GetAlwaysExport()) return true;
    if (!FInfo)
        throw ESampleEditorExporter("aObject does not support the IAnlsAndSampleInfo interface.", 1110, Warn);
    // Every property type the table offers (sample level or per channel) counts as shown.
    const std::string name = column->GetPropertyName();
    if (Intf<IPropertyTypeList> types = FInfo->GetAvailableSamplePropertyTypes(); types && types->FindByName(name))
        return true;
    // The channel property types of the first sample stand for those of the whole table; a type
    // that only a later sample offers is not found.
    if (FInfo->GetSampleInfoCount() > 0)
        if (Intf<ISampleInfo> first = FInfo->GetSampleInfo(0))
            if (Intf<IPropertyTypeList> types = first->GetDefaultChannelPropertyTypes(); types && types->FindByName(name))
                return true;
    return false;
}

// This has to run before cells are written, because GetColumnData reads the samples through the
// subset without testing it for null.
void TSampleEditorExporter::SetupColumnExporters(IColumnExporters* exporters) {
    for (int i = 0; i < exporters->GetCount(); ++i) {
        Intf<IBaseProperyExporter> column = Rtl::Supports<IBaseProperyExporter>(exporters->GetItems(i));
        if (!column) throw ESampleEditorExporter("Invalid column exporter", 1108, Warn);
        column->SetSubset(FSubset.get());
    }
}

// ---- Column importers

void TBasePropertyImporter::MustOverride(const char* method) {
    // Stands in for an abstract method: ClassName() puts the concrete class into the message. It
    // does not return, which is why the methods below need no return value after calling it.
    throw ESampleEditorImporter(std::string(ClassName()) + " must override method " + method +
                                    " and not call inherited.",
                                1158, Warn);
}

std::string TBasePropertyImporter::GetColumnName() { MustOverride("GetColumnName"); }
std::string TBasePropertyImporter::GetPropertyName() { MustOverride("GetPropertyName"); }
TColumnImportScore TBasePropertyImporter::DataValidityScore(const TColumnTexts&) { MustOverride("DataValidityScore"); }
void TBasePropertyImporter::ImportSample(std::int32_t, ISampleInfo*, const std::vector<std::string>&,
                                         const std::string&) {
    MustOverride("ImportSample");
}

// A missing property and an empty one both read as an empty text, so callers that must tell them
// apart ask PropertyByType themselves.
std::string TBasePropertyImporter::TextOf(ISampleInfo* sample, const std::string& propertyName, std::int32_t channel) {
    Intf<IProperty> property = sample->PropertyByType(propertyName, channel);
    return property ? property->GetAsString() : std::string();
}

// Row 0 marks an error of the whole import and gets no line number. Row 7 for the sample at A1
// starts with "Line   7: Position A1: "; without a sample the position part is left out.
void TBasePropertyImporter::AddError(std::int32_t row, ISampleInfo* sample, const std::string& message) {
    std::string prefix = " ";
    if (row > 0) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "Line %3d: ", row);
        prefix = buffer;
    }
    if (sample) prefix += "Position " + TextOf(sample, "Position") + ": ";
    FImportErrors.push_back(prefix + message);
}

// Tells whether the sample follows another one. A master names its own position and therefore
// counts as no replicate: position 4 with entry 4 gives -1, with entry 2 it gives 2.
std::int32_t TBasePropertyImporter::GetReplicateOf(ISampleInfo* sample) {
    Intf<IProperty> property = sample->PropertyByType("Replicate of", -1);
    Intf<IGeneralReplicateProperty> replicate = property ? Rtl::Supports<IGeneralReplicateProperty>(property) : nullptr;
    if (!replicate) return -1;
    const std::int32_t of = replicate->GetReplOf();
    if (of < 0 || of == sample->GetContainerPosition()) return -1;
    return of;
}

bool TBasePropertyImporter::Import(Rtl::IInterface* emObject, const TStringsDynArray& ids, const TColumnTexts& column) {
    // The errors describe the latest run only. The result is false as soon as one is recorded,
    // although the other rows have been imported by then.
    FImportErrors.clear();
    Intf<IAnlsAndSampleInfo> info = SampleTableOf(emObject);
    if (!info) {
        AddError(0, nullptr, "Import object does not support the IAnlsAndSampleInfo interface.");
        return false;
    }
    std::unordered_map<std::string, Intf<ISampleInfo>> known;
    for (std::size_t i = 0; i < column.size(); ++i) {
        // Rows are counted from 1 in messages, while the cells are counted from 0.
        const auto row = static_cast<std::int32_t>(i + 1);
        // The first ID column holds the position. A missing or shorter column gives an empty
        // position, which is looked up like any other text.
        const std::string position = !ids.empty() && i < ids[0].size() ? ids[0][i] : std::string();
        // A sample's rows follow each other (one per channel): its position is looked up once.
        const std::string key = Rtl::UpperCase(position);
        auto found = known.find(key);
        // A failed lookup is kept as null too, so an unknown position is searched once but
        // reported for each of its rows.
        if (found == known.end()) found = known.emplace(key, info->FindSampleInfo(key)).first;
        Intf<ISampleInfo> sample = found->second;
        if (!sample) {
            AddError(row, nullptr, "Sample position \"" + position + "\" not found.");
            continue;
        }
        // Missing cells become empty texts, so the number of entries equals the number of ID
        // columns. The channel importers rely on this: more than one entry means that there is a
        // filter column, even if its cell is empty.
        std::vector<std::string> rowIds;
        for (const auto& slot : ids) rowIds.push_back(i < slot.size() ? slot[i] : std::string());
        // An exception ends only its own row. It becomes one more entry in the error list and the
        // loop goes on with the next cell.
        try {
            ImportSample(row, sample.get(), rowIds, column[i]);
        } catch (const std::exception& e) {
            AddError(row, sample.get(),
                     "A programming error occurred for sample \"" + TextOf(sample.get(), "Sample Name") + "\": " +
                         ExceptionText(e));
        }
    }
    return FImportErrors.empty();
}

void TBasePropertyImporter::UpdateProperty(std::int32_t row, IProperty* property, const std::string& value) {
    // An unchanged value returns before the read-only tests, so a table read back unchanged raises
    // no errors for read-only properties.
    if (property->GetAsString() == value) return;
    std::string reason;
    // Each refusal fills reason and falls through to the one AddError at the end; only a
    // successful write returns early. An invalid text has its reason set by IsValidString.
    if (property->IsValidString(value, reason)) {
        Intf<IPropertyType> type = property->GetPropertyType();
        // A type that is read-only as a whole is reported ahead of a single read-only property.
        if (type && type->GetReadOnly()) {
            reason = "Property type is read-only.";
        } else if (property->GetReadOnly()) {
            reason = "Property is read-only.";
        } else {
            try {
                // A value that passed the check can still be refused here; the text of the
                // exception then becomes the reason.
                property->SetAsString(value);
                return;
            } catch (const std::exception& e) {
                reason = ExceptionText(e);
            }
        }
    }
    AddError(row, nullptr, "Cannot import sample " + property->GetPropertyTypeName() + ": " + reason);
}

void TSamplePropertyImporter::ImportSample(std::int32_t row, ISampleInfo* sample, const std::vector<std::string>&,
                                           const std::string& value) {
    Intf<IProperty> property = sample->PropertyByType(GetPropertyName(), -1);
    if (!property) {
        AddError(row, sample, "Cannot find a property " + GetPropertyName());
        return;
    }
    // Equal values leave before the replicate test, so a replicate row that repeats the current
    // value causes no message.
    if (property->GetAsString() == value) return;
    // A replicate takes its values from its master and is not written. ShowReplicateError decides
    // whether a differing cell is worth an error.
    if (GetReplicateOf(sample) < 0)
        UpdateProperty(row, property.get(), value);
    else if (ShowReplicateError(value, property.get()))
        AddError(row, sample, "Cannot update data in " + GetColumnName() + " for replicates.");
}

void TChannelPropertyImporter::DoImportSample(std::int32_t row, ISampleInfo* sample, const std::string& value,
                                              std::int32_t channel) {
    // A channel without this property is passed over without an error, unlike a missing property
    // at sample level.
    if (Intf<IProperty> property = sample->PropertyByType(GetPropertyName(), channel))
        UpdateProperty(row, property.get(), value);
}

void TChannelPropertyImporter::ImportSample(std::int32_t row, ISampleInfo* sample, const std::vector<std::string>& ids,
                                            const std::string& value) {
    const bool replicate = GetReplicateOf(sample) >= 0;
    // A missing property counts as the same, because there is nothing that the cell could
    // contradict. Otherwise the property compares the text in its own terms, so another spelling
    // of the same value can pass.
    auto sameAs = [&](std::int32_t channel) {
        Intf<IProperty> property = sample->PropertyByType(GetPropertyName(), channel);
        return !property || property->IsEquivalentString(value);
    };
    // With a filter column the row belongs to one channel, named by the second ID. Without one,
    // the cell applies to all active channels.
    if (ids.size() > 1) {
        Intf<IChannelList> channels = ChannelsOf(FInfo.get());
        // -1 covers both an unknown filter text and a table without channels. It is reported for
        // ordinary samples and ignored for replicates, which would not be written anyway.
        const std::int32_t channel = channels ? channels->ActiveIndexOfFilter(ids[1]) : -1;
        if (channel >= 0) {
            if (!replicate)
                DoImportSample(row, sample, value, channel);
            else if (!value.empty() && !sameAs(channel))
                AddError(row, sample, "Cannot update " + GetPropertyName() + " for replicates.");
        } else if (!replicate) {
            AddError(row, sample, "Target \"" + ids[1] + "\" not found.");
        }
        return;
    }
    Intf<IChannelList> channels = ChannelsOf(FInfo.get());
    const std::int32_t count = channels ? channels->GetActiveCount() : 0;
    if (!replicate) {
        // With 3 active channels the one cell is written to channels 0, 1 and 2. For a replicate
        // only channel 0 is compared, so a row gives one message at most.
        for (std::int32_t c = 0; c < count; ++c) DoImportSample(row, sample, value, c);
    } else if (!value.empty() && count > 0 && !sameAs(0)) {
        AddError(row, sample, "Cannot update " + GetPropertyName() + " for replicates.");
    }
}

Intf<IProperty> TGeneralIgnoreFilterDups::OwnProperty(ISampleInfo* sample) {
    return sample->PropertyByType(GetPropertyName(), -1);
}

bool TGeneralIgnoreFilterDups::Import(Rtl::IInterface* emObject, const TStringsDynArray& ids, const TColumnTexts& column) {
    // Without this, a first row for the sample that ended the previous import would pass for a
    // repeated row and be compared instead of written.
    FLastPosition.clear();
    return TSamplePropertyImporter::Import(emObject, ids, column);
}

// Judges the cell as it was read, before TransformFieldValue; UpdateProperty checks the
// transformed text again. Without a property the answer is false and reason stays as it was.
bool TGeneralIgnoreFilterDups::CanImportSample(ISampleInfo* sample, const std::string& value, std::string& reason) {
    Intf<IProperty> property = OwnProperty(sample);
    return property && property->IsValidString(value, reason);
}

void TGeneralIgnoreFilterDups::ImportSample(std::int32_t row, ISampleInfo* sample, const std::vector<std::string>&,
                                            const std::string& value) {
    Intf<IProperty> property = OwnProperty(sample);
    if (!property) {
        AddError(row, sample, "Cannot find a property " + GetPropertyName());
        return;
    }
    const std::string v = TransformFieldValue(value);
    const std::string position = TextOf(sample, "Position");
    // A sample-level value stands on each channel row of its sample. The first row writes it and
    // the rows that follow directly are only checked; a sample that turns up again after another
    // one is written again.
    const bool samePosition = position == FLastPosition;
    // Stored before the early returns below, so the next row is recognised as a repeat even if
    // this one changes nothing or fails.
    FLastPosition = position;
    if (samePosition) {
        // The property already holds the outcome of the first row. After "S1", an empty cell or
        // another "S1" passes and "S2" is reported.
        if (!value.empty() && v != property->GetAsString())
            AddError(row, sample, "Expected nothing or \"" + property->GetAsString() + "\" but got \"" + value + "\".");
        return;
    }
    // Values of replicates come from their master, so they are written only by columns that allow
    // it, such as the colour.
    if (GetReplicateOf(sample) < 0 || CanImportReplicates()) {
        if (v == property->GetAsString()) return;
        std::string reason;
        if (CanImportSample(sample, value, reason)) {
            // UpdateProperty reports a refused SetAsString itself; this handler takes what else
            // it, or an override of it, lets through.
            try {
                UpdateProperty(row, property.get(), v);
            } catch (const std::exception& e) {
                AddError(row, sample, "Could not set value for " + GetFieldDescription() + ": " + ExceptionText(e));
            }
        } else {
            AddError(row, sample, "Cannot import sample " + GetFieldDescription() + ": " + reason);
        }
    } else if (!value.empty() && !property->IsEquivalentString(v)) {
        // Compared in the property's own form (a note's line breaks restored), so an unchanged value passes.
        AddError(row, sample, "Cannot update " + GetFieldDescription() + " for replicates.");
    }
}

std::string TCRLFConverterImporter::TransformFieldValue(const std::string& value) {
    // Turns the two characters backslash and n into a real line break, the reverse of what
    // TCRLFConverterExporter writes.
    return ReplaceAll(value, "\\n", "\r\n");
}

const std::vector<std::string>& TEnumIgnoreFilterDups::GetEnumStrings() {
    // The names are fetched on first use and kept. An empty list does not count as filled, so it
    // is asked for again on the next call.
    if (FEnumStrings.empty()) FillEnumStrings(FEnumStrings);
    return FEnumStrings;
}

void TEnumIgnoreFilterDups::FillEnumStrings(std::vector<std::string>& strings) {
    // The names are appended to what the list holds, and a type without type data adds nothing.
    if (const Rtl::TTypeData* data = Rtl::GetTypeData(GetEnumTypeInfo()))
        strings.insert(strings.end(), data->NameList.begin(), data->NameList.end());
}


Rtl::PTypeInfo TEnumIgnoreFilterDups::GetEnumTypeInfo() { MustOverride("GetEnumTypeInfo"); }

TColumnImportScore TEnumIgnoreFilterDups::DataValidityScore(const TColumnTexts& column) {
    const auto& names = GetEnumStrings();
    // One cell that matches no name, letter case aside, rules the column out. Empty cells are
    // skipped, so a column of empty cells scores cisPerfect.
    for (const auto& cell : column) {
        if (cell.empty()) continue;
        if (std::none_of(names.begin(), names.end(), [&](const std::string& n) { return Rtl::SameText(n, cell); }))
            return cisBad;
    }
    return cisPerfect;
}

namespace {
// The same rule as in TEnumIgnoreFilterDups, shared by the two enumeration importers below, which
// each keep their own list of names.
TColumnImportScore EnumScore(const std::vector<std::string>& names, const TColumnTexts& column) {
    for (const auto& cell : column) {
        if (cell.empty()) continue;
        if (std::none_of(names.begin(), names.end(), [&](const std::string& n) { return Rtl::SameText(n, cell); }))
            return cisBad;
    }
    return cisPerfect;
}
void FillFromTypeInfo(Rtl::PTypeInfo info, std::vector<std::string>& strings) {
    if (const Rtl::TTypeData* data = Rtl::GetTypeData(info))
        strings.insert(strings.end(), data->NameList.begin(), data->NameList.end());
}
} // namespace

const std::vector<std::string>& TEnumPropertyImporter::GetEnumStrings() {
    if (FEnumStrings.empty()) FillEnumStrings(FEnumStrings);
    return FEnumStrings;
}
void TEnumPropertyImporter::FillEnumStrings(std::vector<std::string>& strings) { FillFromTypeInfo(GetEnumTypeInfo(), strings); }
Rtl::PTypeInfo TEnumPropertyImporter::GetEnumTypeInfo() { MustOverride("GetEnumTypeInfo"); }
TColumnImportScore TEnumPropertyImporter::DataValidityScore(const TColumnTexts& column) {
    return EnumScore(GetEnumStrings(), column);
}

const std::vector<std::string>& TChannelEnumPropertyImporter::GetEnumStrings() {
    if (FEnumStrings.empty()) FillEnumStrings(FEnumStrings);
    return FEnumStrings;
}
void TChannelEnumPropertyImporter::FillEnumStrings(std::vector<std::string>& strings) {
    FillFromTypeInfo(GetEnumTypeInfo(), strings);
}
Rtl::PTypeInfo TChannelEnumPropertyImporter::GetEnumTypeInfo() { MustOverride("GetEnumTypeInfo"); }
TColumnImportScore TChannelEnumPropertyImporter::DataValidityScore(const TColumnTexts& column) {
    return EnumScore(GetEnumStrings(), column);
}

TColumnImportScore TChannelDoublePropertyImporter::DataValidityScore(const TColumnTexts& column) {
    for (const auto& cell : column) {
        double value = 0;
        // Empty cells are allowed and blanks around a number are ignored; one text that is no
        // number rules the column out.
        if (!cell.empty() && !Rtl::TryStrToFloat(Rtl::Trim(cell), value)) return cisBad;
    }
    return cisGood;
}

// ---- Column exporters

std::string TPropertyBaseExporter::GetColumnName() {
    throw ESampleEditorExporter(std::string(ClassName()) + " must override method GetColumnName and not call inherited.",
                                1109, Warn);
}
std::string TPropertyBaseExporter::GetPropertyName() {
    throw ESampleEditorExporter(std::string(ClassName()) +
                                    " must override method GetPropertyName and not call inherited.",
                                1109, Warn);
}

void TPropertyBaseExporter::GetColumnData(IAnlsAndSampleInfo* info, std::int32_t sampleIndex, std::string& text,
                                          std::int32_t channel) {
    // The index counts within the subset, not within the table. For a subset of positions 5 and 9,
    // index 1 leads to the sample at position 9.
    Intf<ISampleList> samples = FSubset->GetSampleList();
    Intf<IEMSample> sample = samples->GetSampleItems(sampleIndex);
    Intf<ISampleInfo> sampleInfo = info->GetSampleInfo(sample->GetPosition());
    // A channel property is asked for the row's channel, a sample-level one for the sample.
    Intf<IPropertyTypeList> channelTypes = sampleInfo->GetDefaultChannelPropertyTypes();
    const bool perChannel = channelTypes && channelTypes->FindByName(GetPropertyName());
    Intf<IProperty> property = sampleInfo->PropertyByType(GetPropertyName(), perChannel ? channel : -1);
    // A missing property stops the export, since an empty cell would look like an entry that was
    // left blank.
    if (!property)
        throw ESampleEditorExporter("The sample has no property \"" + GetPropertyName() + "\".", 1110, Warn);
    text = property->GetAsString();
}

void TPropertyBaseExporter::Export(Rtl::TStream* stream, Rtl::IInterface* emObject, std::int32_t row) {
    Intf<IAnlsAndSampleInfo> info = SampleTableOf(emObject);
    if (!info) throw ESampleEditorExporter("aObject does not support the IAnlsAndSampleInfo interface.", 1110, Warn);
    Intf<IEMIntegerSet> selected = info->GetSelectedChannels();
    const std::int32_t count = selected ? selected->GetCount() : 0;
    // Nothing selected means nothing to write, and it also keeps the divisions by count below away
    // from zero.
    if (count <= 0) return;
    std::string text;
    // The channels of one sample follow each other. With 2 selected channels, row 5 is sample 2 (5
    // / 2) and the second selected channel (5 % 2 = 1).
    GetColumnData(info.get(), row / count, text, selected->GetItems(row % count));
    // Quoting happens here, after GetColumnData, so overrides of that method deal with plain text.
    // Only the cell itself is written, with no separator behind it.
    const std::string cell = intColumnImpExp::QuoteIfNeeded(text);
    stream->WriteBuffer(cell.data(), static_cast<std::int64_t>(cell.size()));
}

void TCRLFConverterExporter::GetColumnData(IAnlsAndSampleInfo* info, std::int32_t sampleIndex, std::string& text,
                                           std::int32_t channel) {
    TPropertyBaseExporter::GetColumnData(info, sampleIndex, text, channel);
    // A line break inside a note would split its row, so it is written as the two characters
    // backslash and n, which the note importer turns back.
    text = ReplaceAll(text, "\r\n", "\\n");
}

// ---- The general columns

namespace {

class TGeneralPosImporter : public TBasePropertyImporter {
    TN_CLASS(TGeneralPosImporter, TBasePropertyImporter)
public:
    std::string GetColumnName() override { return "General:Pos"; }
    std::string GetPropertyName() override { return "Position"; }
    // ID column 0 is the one in which Import looks up the sample. The position is therefore used
    // to find rows and is not itself imported, which is why ImportSample is empty.
    std::int32_t GetIDfield() override { return 0; }
    TColumnImportScore DataValidityScore(const TColumnTexts& column) override {
        if (!FInfo) return cisBad;
        // Cells are looked up in upper case just as Import does it, so a column that scores well
        // here also finds its samples there. One unknown position rules the column out.
        for (const auto& cell : column)
            if (!FInfo->FindSampleInfo(Rtl::UpperCase(cell))) return cisBad;
        return cisPerfect;
    }
    void ImportSample(std::int32_t, ISampleInfo*, const std::vector<std::string>&, const std::string&) override {}
};

class TGeneralFilterCombImporter : public TBasePropertyImporter {
    TN_CLASS(TGeneralFilterCombImporter, TBasePropertyImporter)
public:
    std::string GetColumnName() override { return "General:Filt. Comb."; }
    std::string GetPropertyName() override { return "Filter Combination"; }
    // ID column 1 reaches the channel importers as ids[1] and picks the channel of the row; there
    // is no value to import here either.
    std::int32_t GetIDfield() override { return 1; }
    TColumnImportScore DataValidityScore(const TColumnTexts& column) override {
        // Without a channel list there are no filter texts, and the first cell already makes the
        // column bad.
        const auto filters = ActiveFilterTexts(FInfo.get());
        for (const auto& cell : column)
            if (std::none_of(filters.begin(), filters.end(), [&](const std::string& f) { return Rtl::SameText(f, cell); }))
                return cisBad;
        return cisPerfect;
    }
    void ImportSample(std::int32_t, ISampleInfo*, const std::vector<std::string>&, const std::string&) override {}
};

class TGeneralNameImporter : public TGeneralIgnoreFilterDups {
    TN_CLASS(TGeneralNameImporter, TGeneralIgnoreFilterDups)
public:
    std::string GetColumnName() override { return "General:Sample Name"; }
    std::string GetPropertyName() override { return "Sample Name"; }
    std::string GetFieldDescription() override { return "name"; }
    // Any text can be a name, so the cells cannot rule the column out.
    TColumnImportScore DataValidityScore(const TColumnTexts&) override { return cisGood; }
};

class TGeneralReplOfImporter : public TGeneralIgnoreFilterDups {
    TN_CLASS(TGeneralReplOfImporter, TGeneralIgnoreFilterDups)
public:
    std::string GetColumnName() override { return "General:Repl. Of"; }
    std::string GetPropertyName() override { return "Replicate of"; }
    std::string GetFieldDescription() override { return "replicates"; }
    std::int32_t GetImportOrder() override { return 1; }
    // Positions are looked up in upper case throughout, so "a1" and "A1" name the same master.
    std::string TransformFieldValue(const std::string& value) override { return Rtl::UpperCase(value); }
    TColumnImportScore DataValidityScore(const TColumnTexts& column) override {
        std::set<std::string> distinct;
        for (const auto& cell : column) distinct.insert(Rtl::UpperCase(cell));
        // The set is sorted and an empty text sorts before all others, so looking at the first
        // entry is enough to drop the empty cells.
        if (!distinct.empty() && distinct.begin()->empty()) distinct.erase(distinct.begin());
        for (const auto& value : distinct)
            if (!FInfo || !FInfo->FindSampleInfo(value)) return cisBad;
        // A repeated value or an empty cell leaves fewer entries than cells.
        return distinct.size() < column.size() ? cisPerfect : cisGood;
    }
    void ImportSample(std::int32_t row, ISampleInfo* sample, const std::vector<std::string>& ids,
                      const std::string& value) override {
        // A sample that names itself is a master and needs no entry. The comparison is exact, so
        // "a1" on sample A1 goes on to the base method.
        if (NamesItself(sample, value)) return;
        TGeneralIgnoreFilterDups::ImportSample(row, sample, ids, value);
    }
    bool CanImportSample(ISampleInfo* sample, const std::string& value, std::string& reason) override {
        // A sample's own position is accepted without asking the property whether the text is
        // valid.
        return NamesItself(sample, value) || TGeneralIgnoreFilterDups::CanImportSample(sample, value, reason);
    }
    void UpdateProperty(std::int32_t row, IProperty* property, const std::string& value) override {
        // The text arrives here in upper case, so an "a1" on sample A1 that got past ImportSample
        // is recognised now. The sample is not a parameter and comes from FCurrent.
        if (FCurrent && NamesItself(FCurrent, value)) return;
        TGeneralIgnoreFilterDups::UpdateProperty(row, property, value);
    }

private:
    bool NamesItself(ISampleInfo* sample, const std::string& value) {
        // Besides answering, this remembers the sample for UpdateProperty. ImportSample calls it
        // first for each row, so FCurrent belongs to the row being imported.
        FCurrent = sample;
        Intf<IEMContainer> container = intRun::ContainerOf(sample->GetExpData());
        return container && container->CalcPosAsStr(sample->GetContainerPosition()) == value;
    }
    // A plain pointer that keeps nothing alive; during a row the sample is held by Import.
    ISampleInfo* FCurrent = nullptr;
};

class TGeneralNoteImporter : public TCRLFConverterImporter {
    TN_CLASS(TGeneralNoteImporter, TCRLFConverterImporter)
public:
    std::string GetColumnName() override { return "General:Sample Note"; }
    std::string GetPropertyName() override { return "Notes"; }
    std::string GetFieldDescription() override { return "notes"; }
    TColumnImportScore DataValidityScore(const TColumnTexts&) override { return cisGood; }
};

class TGeneralTargetNameImporter : public TChannelPropertyImporter {
    TN_CLASS(TGeneralTargetNameImporter, TChannelPropertyImporter)
public:
    std::string GetColumnName() override { return "General:Target Name"; }
    std::string GetPropertyName() override { return "Target Name"; }
    TColumnImportScore DataValidityScore(const TColumnTexts&) override { return cisGood; }
    // Follows the same paths as TChannelPropertyImporter::ImportSample, but compares plain texts
    // instead of asking the property for equivalence.
    void ImportSample(std::int32_t row, ISampleInfo* sample, const std::vector<std::string>& ids,
                      const std::string& value) override {
        const bool replicate = GetReplicateOf(sample) >= 0;
        // A missing property reads as empty, so for a replicate it differs from a filled cell and
        // leads to an error.
        auto differs = [&](std::int32_t channel) { return TextOf(sample, "Target Name", channel) != value; };
        auto update = [&](std::int32_t channel) {
            if (Intf<IProperty> p = sample->PropertyByType("Target Name", channel)) UpdateProperty(row, p.get(), value);
        };
        Intf<IChannelList> channels = ChannelsOf(FInfo.get());
        if (ids.size() > 1) {
            // A filter text that names no active channel gives -1, as does a table without
            // channels; only samples that are no replicates report it.
            const std::int32_t channel = channels ? channels->ActiveIndexOfFilter(ids[1]) : -1;
            if (channel >= 0) {
                if (!replicate) update(channel);
                else if (!value.empty() && differs(channel)) AddError(row, sample, "Cannot update target name for replicates.");
            } else if (!replicate) {
                AddError(row, sample, "Target \"" + ids[1] + "\" not found.");
            }
            return;
        }
        const std::int32_t count = channels ? channels->GetActiveCount() : 0;
        if (!replicate) {
            // Without a filter column the name goes to each active channel. A replicate is
            // compared on channel 0 alone.
            for (std::int32_t c = 0; c < count; ++c) update(c);
        } else if (!value.empty() && count > 0 && differs(0)) {
            AddError(row, sample, "Cannot update target name for replicates.");
        }
    }
};

class TSampleColorImporter : public TGeneralIgnoreFilterDups {
    TN_CLASS(TSampleColorImporter, TGeneralIgnoreFilterDups)
public:
    std::string GetColumnName() override { return "Sample Preferences:Color"; }
    std::string GetPropertyName() override { return "Color"; }
    std::string GetFieldDescription() override { return "Color"; }
    // The colour belongs to the single sample and not to its group, so replicates may take one of
    // their own.
    bool CanImportReplicates() override { return true; }
    TColumnImportScore DataValidityScore(const TColumnTexts& column) override {
        TColumnImportScore score = cisGood;
        for (const auto& cell : column) {
            std::int32_t value = 0;
            // Whole numbers leave the score at cisGood, while one recognised colour name lifts it
            // to cisPerfect. Anything else, an empty cell included, rules the column out at once.
            if (IsInteger(cell, value)) continue;
            if (!cell.empty() && cell.find_first_of("$") != 0 && impSampleProperties::StringToColor(cell, value)) {
                score = cisPerfect;
                continue;
            }
            return cisBad;
        }
        return score;
    }
    void UpdateProperty(std::int32_t row, IProperty* property, const std::string& value) override {
        std::string plain = value;
        // Commas are dropped before the number is set: "1,024" is passed on as "1024".
        plain.erase(std::remove(plain.begin(), plain.end(), ','), plain.end());
        TGeneralIgnoreFilterDups::UpdateProperty(row, property, plain);
    }
};

class TSampleWidthImporter : public TGeneralIgnoreFilterDups {
    TN_CLASS(TSampleWidthImporter, TGeneralIgnoreFilterDups)
public:
    std::string GetColumnName() override { return "Sample Preferences:Width"; }
    std::string GetPropertyName() override { return "Width"; }
    std::string GetFieldDescription() override { return "Line Width"; }
    TColumnImportScore DataValidityScore(const TColumnTexts& column) override {
        for (const auto& cell : column) {
            std::int32_t value = 0;
            // A width has to be a whole number above zero. Empty cells are no numbers, so a column
            // with gaps is rejected too.
            if (!IsInteger(cell, value) || value <= 0) return cisBad;
        }
        return cisGood;
    }
};

class TSampleLineStyle : public TEnumIgnoreFilterDups {
    TN_CLASS(TSampleLineStyle, TEnumIgnoreFilterDups)
public:
    std::string GetColumnName() override { return "Sample Preferences:Line Style"; }
    std::string GetPropertyName() override { return "Line Style"; }
    std::string GetFieldDescription() override { return "Line Style"; }
    // The names of this enumeration are the texts that the score accepts in the column.
    Rtl::PTypeInfo GetEnumTypeInfo() override { return PenStyleTypeInfo(); }
};

class TSamplePointStyle : public TEnumIgnoreFilterDups {
    TN_CLASS(TSamplePointStyle, TEnumIgnoreFilterDups)
public:
    std::string GetColumnName() override { return "Sample Preferences:Point Style"; }
    std::string GetPropertyName() override { return "Point Style"; }
    std::string GetFieldDescription() override { return "Point Style"; }
    Rtl::PTypeInfo GetEnumTypeInfo() override { return SeriesPointerStyleTypeInfo(); }
};

// Exporters: the column name and the property it writes.
class TNamedExporter : public TPropertyBaseExporter {
    TN_CLASS(TNamedExporter, TPropertyBaseExporter)
public:
    // The two texts are all that differs between the plain columns; finding and writing the value
    // is left to the base class.
    TNamedExporter(std::string column, std::string property) : FColumn(std::move(column)), FProperty(std::move(property)) {}
    std::string GetColumnName() override { return FColumn; }
    std::string GetPropertyName() override { return FProperty; }

private:
    std::string FColumn, FProperty;
};

class TGeneralSENoteExporter : public TCRLFConverterExporter {
    TN_CLASS(TGeneralSENoteExporter, TCRLFConverterExporter)
public:
    std::string GetColumnName() override { return "General:Sample Note"; }
    std::string GetPropertyName() override { return "Notes"; }
};

class TGeneralSEFiltCombExporter : public TPropertyBaseExporter {
    TN_CLASS(TGeneralSEFiltCombExporter, TPropertyBaseExporter)
public:
    std::string GetColumnName() override { return "General:Filt. Comb."; }
    std::string GetPropertyName() override { return "Filter Combination"; }
    // Rows of the same sample differ by their channel, and on import this column tells them apart,
    // so it is written whether or not the table offers the property.
    bool GetAlwaysExport() override { return true; }
    void GetColumnData(IAnlsAndSampleInfo* info, std::int32_t, std::string& text, std::int32_t channel) override {
        Intf<IChannelList> channels = ChannelsOf(info);
        // The text comes from the channel list, not from a sample property, so neither the sample
        // nor the subset is used. A channel outside the active ones gives an empty cell.
        text = channels && channel >= 0 && channel < channels->GetActiveCount()
                   ? channels->GetActiveItems(channel)->GetWaveLengthsDescription()
                   : std::string();
    }
};

} // namespace

void RegisterGeneralColumnImporters() {
    Intf<IColumnImporterRegistry> registry = ColumnImporterRegistry();
    // The column names must agree with those in the exporter list below, so that a written table
    // can be read back; at present each name occurs in both.
    const std::vector<ISampleEditorColumnImporter*> columns = {
        Rtl::New<TGeneralPosImporter>(),        Rtl::New<TGeneralNameImporter>(),
        Rtl::New<TGeneralReplOfImporter>(),     Rtl::New<TGeneralNoteImporter>(),
        Rtl::New<TGeneralFilterCombImporter>(), Rtl::New<TGeneralTargetNameImporter>(),
        Rtl::New<TSampleColorImporter>(),       Rtl::New<TSampleWidthImporter>(),
        Rtl::New<TSampleLineStyle>(),           Rtl::New<TSamplePointStyle>(),
    };
    // All columns go under the one type, by which UnregisterGeneralColumnImporters removes them
    // again.
    for (auto* column : columns) registry->RegisterImporter(SampleEditorImporterType, column);
}

void RegisterGeneralColumnExporters() {
    Intf<IColumnExporterRegistry> registry = ColumnExporterRegistry();
    const std::vector<IBaseProperyExporter*> columns = {
        Rtl::New<TNamedExporter>("General:Pos", "Position"),
        Rtl::New<TNamedExporter>("General:Sample Name", "Sample Name"),
        Rtl::New<TNamedExporter>("General:Repl. Of", "Replicate of"),
        Rtl::New<TGeneralSENoteExporter>(),
        Rtl::New<TGeneralSEFiltCombExporter>(),
        Rtl::New<TNamedExporter>("General:Target Name", "Target Name"),
        Rtl::New<TNamedExporter>("Sample Preferences:Color", "Color"),
        Rtl::New<TNamedExporter>("Sample Preferences:Width", "Width"),
        Rtl::New<TNamedExporter>("Sample Preferences:Point Style", "Point Style"),
        Rtl::New<TNamedExporter>("Sample Preferences:Line Style", "Line Style"),
    };
    for (auto* column : columns) registry->RegisterExporter(SampleEditorExporterType, column);
}

// Passes only the type and not the columns listed above, so a column added to the list needs no
// change here.
void UnregisterGeneralColumnImporters() { ColumnImporterRegistry()->UnregisterImporters(SampleEditorImporterType); }
void UnregisterGeneralColumnExporters() { ColumnExporterRegistry()->UnregisterExporters(SampleEditorExporterType); }

} // namespace BaseModel

namespace {
// The model service registers the general columns through these while it is loaded.
struct TGeneralColumnHooksInstaller {
    TGeneralColumnHooksInstaller() {
        auto& hooks = BaseModel::impDUDuvModelSvc::GeneralColumnHooks();
        // Only the callbacks are stored at this point; no column is created or registered until
        // the service calls them.
        hooks.Register = [] {
            BaseModel::RegisterGeneralColumnImporters();
            BaseModel::RegisterGeneralColumnExporters();
        };
        hooks.Unregister = [] {
            BaseModel::UnregisterGeneralColumnImporters();
            BaseModel::UnregisterGeneralColumnExporters();
        };
    }
    // Empties the hooks when this object goes, so the service is not left with callbacks into code
    // that is being unloaded.
    ~TGeneralColumnHooksInstaller() { BaseModel::impDUDuvModelSvc::GeneralColumnHooks() = {}; }
};
// Nothing refers to this object by name: its construction at program start is what sets the hooks,
// so it must stay although it looks unused.
const TGeneralColumnHooksInstaller GeneralColumnHooksInstaller;
} // namespace
