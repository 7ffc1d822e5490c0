# Reads NEWS.md: this version's date (QUORVIN_RELEASE_DATE, for the manual page and the
# metainfo) and every version's line for the metainfo's <releases> (QUORVIN_RELEASES), newest
# first. A version with no entry there stops the configure: the two must never disagree.
file(STRINGS ${PROJECT_SOURCE_DIR}/NEWS.md quorvin_news_headings
     REGEX "^## [0-9]+\\.[0-9]+\\.[0-9]+ \\([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]\\)$")
set(QUORVIN_RELEASES "")
unset(QUORVIN_RELEASE_DATE)
foreach(heading IN LISTS quorvin_news_headings)
    string(REGEX REPLACE "^## ([0-9.]+) \\(([0-9-]+)\\)$" "\\1" version "${heading}")
    string(REGEX REPLACE "^## ([0-9.]+) \\(([0-9-]+)\\)$" "\\2" date "${heading}")
    if(QUORVIN_RELEASES)
        string(APPEND QUORVIN_RELEASES "\n")
    endif()
    string(APPEND QUORVIN_RELEASES "    <release version=\"${version}\" date=\"${date}\"/>")
    if(version STREQUAL PROJECT_VERSION)
        set(QUORVIN_RELEASE_DATE ${date})
    endif()
endforeach()
if(NOT DEFINED QUORVIN_RELEASE_DATE)
    message(FATAL_ERROR "NEWS.md has no entry \"## ${PROJECT_VERSION} (YYYY-MM-DD)\" for the "
                        "version in CMakeLists.txt; tools/release writes both")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/NEWS.md)
