#pragma once
// The instruction texts the tests of the barcode and loading checks and of their forms give the checks.

namespace CheckTestKit {

inline constexpr const char* kBarcodeLoadingInstructions = R"(<?xml version="1.0"?>
<DiagnosticChecks>
  <Check id="0000"/>
  <Check id="3003"><Instruction id="1" text="Initialising the axes."/><Instruction id="2" text="Operate the loading."/></Check>
  <Check id="8001">
    <Instruction id="1" text="Unloading."/><Instruction id="2" text="Put a plate in."/>
    <Instruction id="3" text="Loading."/><Instruction id="4" text="No barcode read."/>
    <Instruction id="5" text="Only the reference label read."/><Instruction id="6" text="A plate's barcode read."/>
    <Instruction id="7" text="Again?"/><Instruction id="8" text="Take the plate out."/>
    <Instruction id="9" text="The scanner gives no release."/><Instruction id="10" text="Starting."/>
  </Check>
  <Check id="8002">
    <Instruction id="0" text="Axes."/><Instruction id="1" text="To the scanner."/><Instruction id="3" text="Adjust."/>
    <Instruction id="4" text="A plate is in."/><Instruction id="5" text="Unloaded."/>
    <Instruction id="6" text="Remove the plate."/><Instruction id="7" text="Back at the scanner."/>
  </Check>
  <Check id="8003"><Instruction id="1" text="Scan a code."/></Check>
</DiagnosticChecks>)";

} // namespace CheckTestKit
