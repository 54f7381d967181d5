# Source files that a unity build compiles alone, as "target|path from the project root": a file whose file-local
# names clash with a batch neighbour's waits here until they are renamed.
set(TN_UNITY_APART
  # Opens the instrument model's namespace at file level, which the run panes' names collide with.
  "DevicePanes|ui/instrument/fManageInstruments.cpp"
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
