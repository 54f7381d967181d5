# Source files that a unity build compiles alone, each with the target it belongs to: their file-local helpers
# clash with a neighbour's. Renaming the helpers lets a file join its batch again.
set(TN_UNITY_APART
  "ATCImpExp|model/support/atfimport/impFloLegacyData.cpp"
  "BaseAppViews|app/navtools/impZDImpExpNavTool.cpp"
  "BaseModelSupport|model/support/impToolService.cpp"
  "BaseModelSupport|model/support/uAbtCCCoef.cpp"
  "BaseModelSupport|model/support/uAbtExternalStandards.cpp"
  "BaseModelSupport|model/support/uAbtPrograms.cpp"
  "BaseModelSupport|model/support/uAbtSamples.cpp"
  "BaseModelSupport|model/support/uBase_FileABTIO.cpp"
  "BaseModelSupport|model/support/uFileABT.cpp"
  "BaseModelSupport|model/support/uatfDataExtractor.cpp"
  "BaseModel|model/impBatchImporter.cpp"
  "BaseModel|model/impZDSecurity.cpp"
  "BaseModel|model/intRun.cpp"
  "BaseModel|model/samples/impCalculator.cpp"
  "BaseModel|model/samples/impEMExperiment.cpp"
  "BaseModel|model/samples/impExternalData.cpp"
  "BaseModel|model/samples/impZDSampleInfo.cpp"
  "BaseModel|model/samples/impZDSampleProperty.cpp"
  "BasePanes|app/basepanes/fExpChildListPane.cpp"
  "BasePanes|app/mainwindow/impZDGUIService.cpp"
  "SampleEditConversion|model/conversion/sampleeditor/uColorCompSampleEditor.cpp"
  "SampleEditConversion|model/conversion/sampleeditor/uGroupingSampleEditor.cpp"
  "SampleEditConversion|model/conversion/sampleeditor/uRelQuantSampleEditor.cpp"
  "TNModel|instrument/carousel/impTNProcessors.cpp"
  "VKTModel|instrument/controller/IaControllerInfoParser.cpp"
  "VKTModel|instrument/controller/IaProgrammingDatFile.cpp"
  "VKTModel|instrument/plate/VktSimInstrument.cpp"
  "VKTModel|instrument/plate/impVKTInstrumentEntity.cpp"
  "VKTModel|instrument/plate/impVKTPlateRun.cpp"
  "VKTModel|instrument/plate/impVKTRun.cpp"
  "sub12_tests|instrument/anyport/tests/StreamingPortTest.cpp"
  "sub16_tests|instrument/plate/tests/PlateDeviceTest.cpp"
)

if(TN_UNITY)
  foreach(entry IN LISTS TN_UNITY_APART)
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 target)
    list(GET parts 1 file)
    if(TARGET ${target})
      get_target_property(dir ${target} SOURCE_DIR)
      set_source_files_properties(${PROJECT_SOURCE_DIR}/${file} DIRECTORY ${dir}
        PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endif()
