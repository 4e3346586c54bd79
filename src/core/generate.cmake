# Core: the compiled-in UI text table and the English translator.

# UI text table: texts.json -> texts_table.cpp, regenerated when either the
# data or the generator changes.
set(MM_TEXTS_JSON ${CMAKE_CURRENT_LIST_DIR}/texts.json)
set(MM_TEXTS_CPP ${CMAKE_CURRENT_BINARY_DIR}/texts_table.cpp)
add_custom_command(
  OUTPUT ${MM_TEXTS_CPP}
  COMMAND ${CMAKE_COMMAND} -DTEXTS_JSON=${MM_TEXTS_JSON} -DTEXTS_CPP=${MM_TEXTS_CPP}
          -P ${CMAKE_CURRENT_LIST_DIR}/gentexts.cmake
  DEPENDS ${MM_TEXTS_JSON} ${CMAKE_CURRENT_LIST_DIR}/gentexts.cmake
  COMMENT "Generating the UI text table"
  VERBATIM)
target_sources(mm_core PRIVATE ${MM_TEXTS_CPP})

# English translator: translations/*.ts -> <build>/translations/*.qm, which the
# installation layout copies into ./Translator/.
set(MM_TS_FILES ${CMAKE_CURRENT_LIST_DIR}/translations/trans_en_US.ts)
set_source_files_properties(${MM_TS_FILES} PROPERTIES OUTPUT_LOCATION ${CMAKE_BINARY_DIR}/translations)
qt5_add_translation(MM_QM_FILES ${MM_TS_FILES})
add_custom_target(mm_translations ALL DEPENDS ${MM_QM_FILES})
set_property(GLOBAL APPEND PROPERTY MM_RUNTIME_TARGETS mm_translations)
