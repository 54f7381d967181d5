/*
 * Declares one class for each packing scheme, so that callers can hold any of them through the
 * same interface. The classes declare no data fields of their own and a call hands everything over
 * in its arguments, so no order of calls is needed between Compress and Decompress, and one object
 * can serve many blocks.
 */
#pragma once
// The four compressors behind the registry: ByteRun1, LZSS, block sorting and zlib.

#include "foundation/util/compression/tcCompression.h"

namespace BaseRuntime {

class TtcCompressionBR1 : public Rtl::TInterfacedObject, public ItcCompression {
    TN_CLASS(TtcCompressionBR1, Rtl::TInterfacedObject, ItcCompression)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    TtcCompressionScheme Compress(ItcMemoryBlock* source, Rtl::Intf<ItcMemoryBlock>& target) override;
    Rtl::Intf<ItcMemoryBlock> Decompress(ItcMemoryBlock* source) override;
};

class TtcCompressionLZSS : public Rtl::TInterfacedObject, public ItcCompression {
    TN_CLASS(TtcCompressionLZSS, Rtl::TInterfacedObject, ItcCompression)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    TtcCompressionScheme Compress(ItcMemoryBlock* source, Rtl::Intf<ItcMemoryBlock>& target) override;
    // Source must hold bytes that Compress reported as csLZSS; a csNone block is already plain and
    // must not be passed.
    Rtl::Intf<ItcMemoryBlock> Decompress(ItcMemoryBlock* source) override;
};

class TtcCompressionBWT : public Rtl::TInterfacedObject, public ItcCompression {
    TN_CLASS(TtcCompressionBWT, Rtl::TInterfacedObject, ItcCompression)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    // The result may be csNone instead of csBWT, so store the returned scheme, not the one this
    // class stands for.
    TtcCompressionScheme Compress(ItcMemoryBlock* source, Rtl::Intf<ItcMemoryBlock>& target) override;
    Rtl::Intf<ItcMemoryBlock> Decompress(ItcMemoryBlock* source) override;
};

class TtcCompressionZLib : public Rtl::TInterfacedObject, public ItcCompression {
    TN_CLASS(TtcCompressionZLib, Rtl::TInterfacedObject, ItcCompression)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    TtcCompressionScheme Compress(ItcMemoryBlock* source, Rtl::Intf<ItcMemoryBlock>& target) override;
    Rtl::Intf<ItcMemoryBlock> Decompress(ItcMemoryBlock* source) override;
};

} // namespace BaseRuntime
