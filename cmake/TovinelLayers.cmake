# One static library per layer. Each layer links only the layers below it, so a
# wrong arrow fails at link time; tests/LayeringCheck.cmake also checks the
# includes, in every build and as a test.

# Every source file; a new one re-runs the configure step.
file(GLOB_RECURSE TOVINEL_SOURCE_FILES CONFIGURE_DEPENDS
     "${CMAKE_SOURCE_DIR}/src/*.h" "${CMAKE_SOURCE_DIR}/src/*.cpp")

# Precompiled headers: the heavy headers most files of a layer include.
option(TOVINEL_PCH "Precompile the headers most sources include" ON)
set(TOVINEL_PCH_PLATFORM <QString> <QObject> <QByteArray> <QList> <optional> <functional> <memory> <vector> <string>)
set(TOVINEL_PCH_CORE ${TOVINEL_PCH_PLATFORM} <nlohmann/json.hpp> <qcoro/qcorotask.h>)
set(TOVINEL_PCH_WIDGETS ${TOVINEL_PCH_CORE} <QWidget> <QPainter> <QVBoxLayout> <QColor> <QPointer> <QLineEdit>
    <QPushButton> <QApplication> <QTimer> <QScrollArea> <QLabel>)

# A target of many compiled units precompiles the headers of its tier, and any
# extra ones given (<QtTest>, <gtest/gtest.h>). Under the sanitizers a
# precompiled header takes about 15 s to build and saves about 1 s a unit, so
# targets of fewer units are quicker without.
set(TOVINEL_PCH_MIN_SOURCES 12 CACHE STRING "Fewest compiled units for which a target precompiles headers")
function(tovinel_pch name)
  get_target_property(sources ${name} SOURCES)
  set(count 0)
  foreach(source ${sources})
    get_source_file_property(header_only ${source} HEADER_FILE_ONLY)
    if(source MATCHES "\\.cpp$" AND NOT header_only)
      math(EXPR count "${count} + 1")
    endif()
  endforeach()
  # A unity build compiles one unit per batch of sources.
  get_target_property(unity ${name} UNITY_BUILD)
  if(unity)
    math(EXPR count "(${count} + ${TOVINEL_UNITY_BATCH} - 1) / ${TOVINEL_UNITY_BATCH}")
  endif()
  if(NOT TOVINEL_PCH OR count LESS TOVINEL_PCH_MIN_SOURCES)
    return()
  endif()
  get_target_property(libraries ${name} LINK_LIBRARIES)
  set(headers ${TOVINEL_PCH_PLATFORM})
  foreach(library ${libraries})
    if(library MATCHES "^(Qt6::Widgets|tovinel_widgets|tovinel_home|tovinel_app|tovinel_.*_ui)$")
      set(headers ${TOVINEL_PCH_WIDGETS})
      break()
    elseif(library MATCHES "^(QCoro6::Core|tovinel_.*)$" AND NOT library MATCHES "^tovinel_platform")
      set(headers ${TOVINEL_PCH_CORE})
    endif()
  endforeach()
  target_precompile_headers(${name} PRIVATE ${headers} ${ARGN})
endfunction()

# Unity builds: each target compiles its sources in batches, so the headers and
# the templates they share are compiled once per batch instead of once per
# source (under the sanitizers most of a source's time). File-local names must
# therefore differ between the sources of one target.
option(TOVINEL_UNITY "Compile each target's sources in batches" ON)
set(TOVINEL_UNITY_BATCH 8 CACHE STRING "Sources per batch of a unity build")
function(tovinel_unity name)
  if(TOVINEL_UNITY)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${TOVINEL_UNITY_BATCH})
    # A batch includes its sources, so GCC takes their file-local types for a
    # header's and warns when a template is instantiated with one.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
    endif()
  endif()
endfunction()

function(tovinel_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
  target_compile_options(${name} PRIVATE -Wall -Wextra)
  # Remembered for the table of which folders each folder's library links.
  file(RELATIVE_PATH folder "${CMAKE_SOURCE_DIR}/src" "${CMAKE_CURRENT_SOURCE_DIR}")
  set_target_properties(${name} PROPERTIES TOVINEL_FOLDER "${folder}" TOVINEL_DEPENDS "${ARG_DEPENDS}")
  set_property(GLOBAL APPEND PROPERTY TOVINEL_LIBRARIES ${name})
  add_dependencies(${name} tovinel_layering)
  tovinel_unity(${name})
  tovinel_pch(${name})
endfunction()

# Called once every library is declared: writes the table of linked folders
# and checks the includes against it before any library compiles.
function(tovinel_layering_check)
  get_property(libraries GLOBAL PROPERTY TOVINEL_LIBRARIES)
  set(folders "")
  foreach(library ${libraries})
    get_target_property(folder ${library} TOVINEL_FOLDER)
    list(APPEND folders ${folder})
    # Public links carry over, so an area uses what its links link.
    set(reached "")
    set(pending ${library})
    while(pending)
      list(POP_FRONT pending current)
      get_target_property(depends ${current} TOVINEL_DEPENDS)
      foreach(dependency ${depends})
        if(dependency IN_LIST libraries AND NOT dependency IN_LIST reached)
          list(APPEND reached ${dependency})
          list(APPEND pending ${dependency})
        endif()
      endforeach()
    endwhile()
    foreach(dependency ${reached})
      get_target_property(linked ${dependency} TOVINEL_FOLDER)
      list(APPEND links_${folder} ${linked})
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES folders)
  set(table "# The folders each folder's library links; written by cmake/TovinelLayers.cmake.\n")
  foreach(folder ${folders})
    if(links_${folder})
      list(REMOVE_DUPLICATES links_${folder})
    endif()
    string(APPEND table "set(links_${folder} \"${links_${folder}}\")\n")
  endforeach()
  string(APPEND table "set(linked_folders \"${folders}\")\n")
  set(links_file "${CMAKE_BINARY_DIR}/LayeringLinks.cmake")
  file(CONFIGURE OUTPUT "${links_file}" CONTENT "${table}" @ONLY)
  set(TOVINEL_LAYERING_LINKS "${links_file}" PARENT_SCOPE)

  set(script "${CMAKE_SOURCE_DIR}/tests/LayeringCheck.cmake")
  set(stamp "${CMAKE_BINARY_DIR}/layering.stamp")
  add_custom_command(
    OUTPUT "${stamp}"
    COMMAND "${CMAKE_COMMAND}" "-DSOURCE_DIR=${CMAKE_SOURCE_DIR}/src" "-DLINKS=${links_file}" -P "${script}"
    COMMAND "${CMAKE_COMMAND}" -E touch "${stamp}"
    DEPENDS "${script}" "${links_file}" ${TOVINEL_SOURCE_FILES}
    COMMENT "Checking the includes against the layers and each library's links"
    VERBATIM)
  add_custom_target(tovinel_layering DEPENDS "${stamp}")
endfunction()

# Called once every target is declared: moc runs only for targets whose
# sources, or the headers beside them, declare a class or namespace for it.
# For the others the "Automatic MOC" step and the empty unit it writes cost
# seconds each, and the step waits for every library the target links.
function(tovinel_automoc_where_needed)
  set(directories "${CMAKE_SOURCE_DIR}")
  while(directories)
    list(POP_FRONT directories directory)
    get_property(subdirectories DIRECTORY "${directory}" PROPERTY SUBDIRECTORIES)
    list(APPEND directories ${subdirectories})
    get_property(targets DIRECTORY "${directory}" PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target ${targets})
      get_target_property(type ${target} TYPE)
      get_target_property(automoc ${target} AUTOMOC)
      if(NOT automoc OR NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
        continue()
      endif()
      get_target_property(sources ${target} SOURCES)
      get_target_property(source_dir ${target} SOURCE_DIR)
      set(needed OFF)
      foreach(source ${sources})
        if(source MATCHES "^\\$<")
          continue()
        endif()
        cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${source_dir}")
        cmake_path(REPLACE_EXTENSION source LAST_ONLY .h OUTPUT_VARIABLE header)
        # Sources written at build time (the fonts' resource code) have
        # nothing for moc.
        foreach(file "${source}" "${header}")
          if(EXISTS "${file}")
            file(STRINGS "${file}" hits REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE|Q_PLUGIN_METADATA" LIMIT_COUNT 1)
            if(hits)
              set(needed ON)
              break()
            endif()
          endif()
        endforeach()
        if(needed)
          break()
        endif()
      endforeach()
      if(NOT needed)
        set_target_properties(${target} PROPERTIES AUTOMOC OFF)
      endif()
    endforeach()
  endwhile()
endfunction()
