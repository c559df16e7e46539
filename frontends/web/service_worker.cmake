# Writes the page's service worker: the template with the list of every file of the
# site folder (but the worker itself) and a version, a hash of their names and
# contents, so that a build that changes any file is a new worker and the same files
# are the same one. The worker is rewritten only when it changes.
#
#   cmake -D site=FOLDER -D template=FILE -P service_worker.cmake

set(worker service-worker.js)
get_filename_component(site "${site}" ABSOLUTE)
file(GLOB_RECURSE found LIST_DIRECTORIES false RELATIVE "${site}" "${site}/*")
list(REMOVE_ITEM found ${worker})
list(SORT found)
set(files "")
set(contents "")
foreach(name IN LISTS found)
    file(SHA256 "${site}/${name}" hash)
    string(APPEND contents "${name} ${hash}\n")
    string(REPLACE "\\" "\\\\" quoted "${name}")
    string(REPLACE "'" "\\'" quoted "${quoted}")
    if(files)
        string(APPEND files ",\n  ")
    else()
        string(APPEND files "\n  ")
    endif()
    string(APPEND files "'${quoted}'")
endforeach()
string(APPEND files "\n")
string(SHA256 version "${contents}")
string(SUBSTRING "${version}" 0 16 version)

file(READ "${template}" text)
string(REPLACE "@VERSION@" "${version}" text "${text}")
string(REPLACE "@FILES@" "${files}" text "${text}")
set(existing "")
if(EXISTS "${site}/${worker}")
    file(READ "${site}/${worker}" existing)
endif()
if(NOT existing STREQUAL text)
    file(WRITE "${site}/${worker}" "${text}")
endif()
