# Writes one context of a translation catalogue as a C++ table of (source, translation) pairs, so
# that k5861-cli speaks both languages without the window toolkit's translator:
#   cmake -DTS=translations/k5861_en.ts -DOUT=core_texts_en.cpp -P core_texts.cmake
# (the core's Russian texts with their English: context Core, table kEnglishCoreTexts), or with
# -DCONTEXT=Cli -DTABLE=kRussianCliTexts for the command line's own English texts in Russian.
# Messages with plural forms (numerus="yes", one <numerusform> a form) go to a second table,
# TABLE followed by Plurals.
cmake_minimum_required(VERSION 3.20)
if(NOT DEFINED CONTEXT)
  set(CONTEXT Core)
endif()
if(NOT DEFINED TABLE)
  set(TABLE kEnglishCoreTexts)
endif()
file(READ "${TS}" ts)

# The text between <tag> and </tag> from `start` on: into `out`; `next` gets the position after.
function(take_element text tag start out next)
  string(SUBSTRING "${text}" ${start} -1 rest)
  string(FIND "${rest}" "<${tag}" open)
  if(open EQUAL -1)
    set(${out} "" PARENT_SCOPE)
    set(${next} -1 PARENT_SCOPE)
    return()
  endif()
  string(SUBSTRING "${rest}" ${open} -1 rest)
  string(FIND "${rest}" ">" gt)
  math(EXPR body_start "${gt} + 1")
  string(FIND "${rest}" "</${tag}>" close)
  if(close EQUAL -1)
    message(FATAL_ERROR "${TS}: <${tag}> without its end")
  endif()
  math(EXPR body_length "${close} - ${body_start}")
  string(SUBSTRING "${rest}" ${body_start} ${body_length} body)
  string(LENGTH "</${tag}>" end_length)
  math(EXPR after "${start} + ${open} + ${close} + ${end_length}")
  set(${out} "${body}" PARENT_SCOPE)
  set(${next} ${after} PARENT_SCOPE)
endfunction()

# XML text as a C++ string literal's content.
function(as_literal text out)
  string(REPLACE "&lt;" "<" text "${text}")
  string(REPLACE "&gt;" ">" text "${text}")
  string(REPLACE "&apos;" "'" text "${text}")
  string(REPLACE "&quot;" "\"" text "${text}")
  string(REPLACE "&amp;" "&" text "${text}")
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\"" "\\\"" text "${text}")
  string(REPLACE "\n" "\\n" text "${text}")
  string(REPLACE "\r" "\\r" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Calls the function named `action` with each <tag> element of `text` in turn.
function(for_each_element text tag action)
  set(position 0)
  while(TRUE)
    take_element("${text}" ${tag} ${position} element position)
    if(position EQUAL -1)
      return()
    endif()
    cmake_language(CALL ${action} "${element}")
  endwhile()
endfunction()

# One plural form of a message, gathered in the global property forms.
function(add_form form)
  as_literal("${form}" form)
  set_property(GLOBAL APPEND_STRING PROPERTY forms "\"${form}\", ")
endfunction()

# A message with a translation: one row of the table (gathered in the global property rows), or,
# for a message with plural forms (<numerusform>), one row of the plural table (property plurals).
function(add_message message)
  take_element("${message}" source 0 source _)
  take_element("${message}" translation 0 translation _)
  if(translation STREQUAL "")
    return()
  endif()
  as_literal("${source}" source)
  string(FIND "${translation}" "<numerusform" numerus)
  if(NOT numerus EQUAL -1)
    set_property(GLOBAL PROPERTY forms "")
    for_each_element("${translation}" numerusform add_form)
    get_property(forms GLOBAL PROPERTY forms)
    set_property(GLOBAL APPEND_STRING PROPERTY plurals "    {\"${source}\", {${forms}}},\n")
    return()
  endif()
  as_literal("${translation}" translation)
  set_property(GLOBAL APPEND_STRING PROPERTY rows "    {\"${source}\", \"${translation}\"},\n")
endfunction()

# The messages of the context asked for.
function(add_context context)
  take_element("${context}" name 0 name _)
  if(name STREQUAL "${CONTEXT}")
    for_each_element("${context}" message add_message)
  endif()
endfunction()

set_property(GLOBAL PROPERTY rows "")
set_property(GLOBAL PROPERTY plurals "")
for_each_element("${ts}" context add_context)
get_property(rows GLOBAL PROPERTY rows)
get_property(plurals GLOBAL PROPERTY plurals)

get_filename_component(ts_name "${TS}" NAME)
file(WRITE "${OUT}.new"
     "// Made by cli/core_texts.cmake from translations/${ts_name} (${CONTEXT}): do not edit.\n"
     "#include \"cli/language.h\"\n\n"
     "namespace k5861::cli {\n\n"
     "const TextPair ${TABLE}[] = {\n${rows}};\n"
     "const std::size_t ${TABLE}Count = std::size(${TABLE});\n\n"
     "// The last row is empty, so that a catalogue without plural forms still makes an array.\n"
     "const PluralTexts ${TABLE}Plurals[] = {\n${plurals}    {}};\n"
     "const std::size_t ${TABLE}PluralsCount = std::size(${TABLE}Plurals) - 1;\n\n"
     "}  // namespace k5861::cli\n")
execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different "${OUT}.new" "${OUT}")
file(REMOVE "${OUT}.new")
