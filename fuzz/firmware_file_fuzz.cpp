// Program files on arbitrary bytes. The first byte picks the reader of the rest, written to a file of the
// process's own under the temporary folder the environment names:
//   0  a board program image: S-records, Intel HEX, a.out or ELF, under every record syntax, and its kind;
//   1  an Intel HEX memory image read from a stream: checked, consolidated, written and read back the same;
//   2  two EPLD fuse files (parted by the first zero byte) and an EPLD user code;
//   3  a programming description file: the controller software list and both main boards' sections.

#include "foundation/base/strings/zvHexFile.h"
#include "instrument/boards/BoardImages.h"
#include "instrument/controller/IaProgrammingDatFile.h"
#include "platform/rtl/Streams.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

const fs::path& Folder() {
    static const fs::path folder = [] {
        fs::path f = fs::temp_directory_path() / ("firmware_file_fuzz-" + std::to_string(::getpid()));
        fs::create_directories(f);
        // A fuzzing run leaves nothing behind when it ends.
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(fs::temp_directory_path() / ("firmware_file_fuzz-" + std::to_string(::getpid())), ignored);
        });
        return f;
    }();
    return folder;
}

std::string Write(const std::string& name, const std::string& bytes) {
    const std::string file = (Folder() / name).string();
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    return file;
}

void BoardImage(const std::string& bytes) {
    const std::string file = Write("image.s", bytes);
    using Boards::RecordSyntax;
    for (RecordSyntax syntax : {RecordSyntax::SRecordsSkipBlank, RecordSyntax::SRecordsStrict, RecordSyntax::SRecordsOrHex}) {
        Boards::RecordImage image;
        if (Boards::ReadRecordFile(file, syntax, image) == Boards::ImageCheck::Ok) {
            for (const Boards::ImageRecord& r : image.Records)
                if (r.Line < 1 || r.Line > image.Lines) std::abort();
        }
        Boards::CheckProgramFile(file, syntax);
    }
    Boards::DetectImage(file);
    Boards::AoutHeader header;
    Boards::ReadAoutHeader(file, header);
}

void HexImage(const std::string& bytes) {
    using namespace BaseRuntime;
    Rtl::TMemoryStream in;
    in.WriteBuffer(bytes.data(), std::int64_t(bytes.size()));
    in.SetPosition(0);
    Rtl::Intf<zvIHexFile> hex(static_cast<zvIHexFile*>(Rtl::New<zvTHexFile>()));
    std::vector<std::string> errors;
    auto* file = static_cast<zvTHexFile*>(hex.get());
    const bool sound = file->SourceOK(&in, errors);
    in.SetPosition(0);
    try {
        hex->LoadFromStream(&in);
    } catch (const EHexException&) {
        if (sound) std::abort(); // a source that checks out must load
        return;
    }
    file->DataOK(errors);
    hex->Consolidate();
    Rtl::TMemoryStream out;
    hex->SaveToStream(&out);
    out.SetPosition(0);
    Rtl::Intf<zvIHexFile> again(static_cast<zvIHexFile*>(Rtl::New<zvTHexFile>()));
    again->LoadFromStream(&out); // what we write we read
    if (static_cast<zvTHexFile*>(again.get())->GetSegmentCount() > file->GetSegmentCount() + 1) std::abort();
}

void FuseFiles(const std::string& bytes) {
    const std::size_t zero = bytes.find('\0');
    const std::string first = Write("fuse1.jed", bytes.substr(0, zero));
    const std::string second = Write("fuse2.jed", zero == std::string::npos ? "" : bytes.substr(zero + 1));
    std::vector<std::string> rows;
    if (Boards::BuildFuseRows(first, second, rows)) {
        if (rows.size() != 118) std::abort();
        for (const std::string& row : rows)
            if (row.size() != 320) std::abort();
    }
    char code[21] = {};
    for (std::size_t i = 0; i < 20 && i < bytes.size(); ++i) code[i] = bytes[i] ? bytes[i] : ' ';
    if (Boards::UserCodeBits(code).size() != 160) std::abort();
}

void DatFile(const std::string& bytes) {
    using namespace VKTModel;
    const std::string file = Write("programming.dat", bytes);
    try {
        TDatFileCtrlInfoList list;
        list.LoadFromFile(file);
        for (int i = 0; i < list.GetCount(); ++i) list.GetItem(i);
        list.Find(1, 0, "");
    } catch (const Rtl::Exception&) {
        // A file it names out of the folder, a number that is none.
    }
    for (int board = 0; board < 2; ++board) {
        try {
            TDatFileRQCPU51Info cpu51;
            TDatFileRQCPU38Info cpu38;
            if (board == 0) cpu51.LoadFromFile(file);
            else cpu38.LoadFromFile(file);
        } catch (const Rtl::Exception&) {
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 4) {
    case 0: BoardImage(rest); break;
    case 1: HexImage(rest); break;
    case 2: FuseFiles(rest); break;
    case 3: DatFile(rest); break;
    }
    return 0;
}
