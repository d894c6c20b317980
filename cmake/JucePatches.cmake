# Mends faults of the JUCE framework that no code of ours can guard against.
#
# Each file in the patch folder is one unified diff against the JUCE modules
# folder (paths "a/<module>/..." and "b/<module>/..."), headed by a comment that
# names the fault. At configure time the modules the patches touch are copied
# from ${JUCE_MODULES_DIR} into the build tree, the patches are applied to the
# copy in sorted order (several may change one file), and JUCE's module targets
# are re-pointed at it. The system's JUCE stays the dependency and is never
# changed.
#
# Re-configuring is idempotent: the patches are applied to a fresh copy every
# time, and a file in the copy the targets compile is only rewritten when its
# content changes, so a re-configure rebuilds nothing. The next build re-runs
# the configure when a patch is added, changed or removed, or a file of a patched
# module changes in the system's JUCE, so the copy never goes stale. A patch
# that does not apply exactly, without fuzz, stops the configure with the patch
# tool's output, as do module targets that could not be re-pointed at the copy.

include_guard(GLOBAL)

# Names of the JUCE modules that the patch touches.
function(_tardigo_modules_touched_by patch_file out_var)
    file(STRINGS "${patch_file}" target_lines REGEX "^\\+\\+\\+ ")
    set(modules)

    foreach(line IN LISTS target_lines)
        if(NOT line MATCHES "^\\+\\+\\+ b/([^/]+)/")
            message(FATAL_ERROR "${patch_file}: '${line}' does not name a file as b/<module>/<path>")
        endif()

        list(APPEND modules "${CMAKE_MATCH_1}")
    endforeach()

    if(NOT modules)
        message(FATAL_ERROR "${patch_file}: no file to patch")
    endif()

    list(REMOVE_DUPLICATES modules)
    set(${out_var} ${modules} PARENT_SCOPE)
endfunction()

# Makes the tree in destination hold exactly the files and folders of source,
# writing only the files whose content differs, so their time stamps stay where
# nothing changed.
function(_tardigo_sync_tree source destination)
    file(GLOB_RECURSE source_entries LIST_DIRECTORIES TRUE RELATIVE "${source}" "${source}/*")
    file(GLOB_RECURSE stale_entries LIST_DIRECTORIES TRUE RELATIVE "${destination}" "${destination}/*")

    if(source_entries)
        list(REMOVE_ITEM stale_entries ${source_entries})
    endif()

    foreach(stale IN LISTS stale_entries)
        file(REMOVE_RECURSE "${destination}/${stale}")
    endforeach()

    foreach(entry IN LISTS source_entries)
        if(IS_DIRECTORY "${source}/${entry}")
            file(MAKE_DIRECTORY "${destination}/${entry}")
        else()
            get_filename_component(folder "${destination}/${entry}" DIRECTORY)
            file(MAKE_DIRECTORY "${folder}")
            file(COPY_FILE "${source}/${entry}" "${destination}/${entry}" ONLY_IF_DIFFERENT)
        endif()
    endforeach()
endfunction()

# Makes the next build re-run the configure when anything in the system's copy
# of the module changes. The package manager keeps a package's time stamps on the
# files it installs, but renames each into place, so a folder's time stamp
# changes even where a file's does not.
function(_tardigo_depend_on_module module_dir)
    file(GLOB_RECURSE entries LIST_DIRECTORIES TRUE "${module_dir}/*")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${module_dir}" ${entries})
endfunction()

# The module targets of a find_package(JUCE) made in this directory.
function(_tardigo_juce_module_targets out_var)
    get_property(targets DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}" PROPERTY BUILDSYSTEM_TARGETS)
    set(module_targets)

    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)

        if(type STREQUAL "INTERFACE_LIBRARY" AND target MATCHES "^juce_")
            list(APPEND module_targets ${target})
        endif()
    endforeach()

    set(${out_var} ${module_targets} PARENT_SCOPE)
endfunction()

# Stops the configure unless every patched module is compiled from its copy
# only: a target naming the module's files otherwise than JUCE_MODULES_DIR does
# (through a link, in a generator expression) would build the unpatched files.
function(_tardigo_check_repointed modules module_targets patched_modules_dir)
    foreach(module IN LISTS modules)
        set(compiled_from_copy FALSE)

        foreach(target IN LISTS module_targets)
            get_target_property(sources ${target} INTERFACE_SOURCES)

            foreach(source IN LISTS sources)
                string(FIND "${source}" "${JUCE_MODULES_DIR}/${module}/" system_position)
                string(FIND "${source}" "${patched_modules_dir}/${module}/${module}/" copy_position)

                if(system_position GREATER_EQUAL 0)
                    message(FATAL_ERROR "The JUCE target ${target} still compiles the unpatched ${source}: the patch step could not re-point it at the copy of ${module}")
                endif()

                if(copy_position EQUAL 0)
                    set(compiled_from_copy TRUE)
                endif()
            endforeach()
        endforeach()

        if(NOT compiled_from_copy)
            message(FATAL_ERROR "No JUCE target compiles the patched copy of ${module}: its targets do not name their files in ${JUCE_MODULES_DIR}/${module}, so the patch step could not re-point them")
        endif()
    endforeach()
endfunction()

# Applies every *.patch in patch_dir to a copy of the JUCE modules it touches and
# makes every JUCE module target compile and include that copy. Call it in the
# directory that called find_package(JUCE), before any target links JUCE.
function(tardigo_apply_juce_patches patch_dir)
    if(NOT JUCE_MODULES_DIR OR NOT IS_DIRECTORY "${JUCE_MODULES_DIR}")
        message(FATAL_ERROR "JUCE_MODULES_DIR is not set: call find_package(JUCE) first")
    endif()

    set(work_root "${CMAKE_BINARY_DIR}/juce_patches")
    set(staging "${work_root}/staging")
    set(layout "${work_root}/layout")
    set(patched_modules_dir "${work_root}/modules")

    # An added or removed patch re-runs the configure.
    file(GLOB patches CONFIGURE_DEPENDS "${patch_dir}/*.patch")
    list(SORT patches)

    if(NOT patches)
        file(REMOVE_RECURSE "${work_root}")
        return()
    endif()

    find_program(TARDIGO_PATCH_TOOL patch REQUIRED)

    set(modules)
    foreach(patch_file IN LISTS patches)
        _tardigo_modules_touched_by("${patch_file}" touched)
        list(APPEND modules ${touched})
        # A changed patch re-runs the configure.
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${patch_file}")
    endforeach()
    list(REMOVE_DUPLICATES modules)

    file(REMOVE_RECURSE "${staging}" "${layout}")
    file(MAKE_DIRECTORY "${staging}")

    foreach(module IN LISTS modules)
        if(NOT IS_DIRECTORY "${JUCE_MODULES_DIR}/${module}")
            message(FATAL_ERROR "A patch in ${patch_dir} touches '${module}', which is not a module in ${JUCE_MODULES_DIR}")
        endif()

        file(COPY "${JUCE_MODULES_DIR}/${module}" DESTINATION "${staging}")
        _tardigo_depend_on_module("${JUCE_MODULES_DIR}/${module}")
    endforeach()

    foreach(patch_file IN LISTS patches)
        execute_process(
            COMMAND "${TARDIGO_PATCH_TOOL}" --batch --forward --fuzz=0 --strip=1 --no-backup-if-mismatch
                    --reject-file=- --directory "${staging}" --input "${patch_file}"
            RESULT_VARIABLE result
            OUTPUT_VARIABLE output
            ERROR_VARIABLE output)

        if(NOT result EQUAL 0)
            message(FATAL_ERROR "The JUCE patch ${patch_file} does not apply exactly to ${JUCE_MODULES_DIR}:\n${output}")
        endif()
    endforeach()

    # Each copy sits below an include root of its own, so the compile commands
    # name the patched modules: adding or removing a patch recompiles every file
    # that may include a header it touches, and a module whose patches are gone
    # leaves neither its copy nor its include root behind.
    set(module_roots)

    foreach(module IN LISTS modules)
        file(MAKE_DIRECTORY "${layout}/${module}")
        file(RENAME "${staging}/${module}" "${layout}/${module}/${module}")
        list(APPEND module_roots "${patched_modules_dir}/${module}")
    endforeach()

    _tardigo_sync_tree("${layout}" "${patched_modules_dir}")
    file(REMOVE_RECURSE "${staging}" "${layout}")

    # Sources of a patched module come from the copy. Include paths put the copy
    # first, so a header of a patched module is always read from one place, also
    # where JUCE includes it as <module/...>.
    _tardigo_juce_module_targets(module_targets)

    foreach(target IN LISTS module_targets)
        get_target_property(sources ${target} INTERFACE_SOURCES)

        if(sources)
            set(repointed_sources)

            foreach(source IN LISTS sources)
                foreach(module IN LISTS modules)
                    set(system_prefix "${JUCE_MODULES_DIR}/${module}/")
                    string(FIND "${source}" "${system_prefix}" position)

                    if(position EQUAL 0)
                        string(LENGTH "${system_prefix}" prefix_length)
                        string(SUBSTRING "${source}" ${prefix_length} -1 path_in_module)
                        set(source "${patched_modules_dir}/${module}/${module}/${path_in_module}")
                    endif()
                endforeach()

                list(APPEND repointed_sources "${source}")
            endforeach()

            set_target_properties(${target} PROPERTIES INTERFACE_SOURCES "${repointed_sources}")
        endif()

        get_target_property(include_dirs ${target} INTERFACE_INCLUDE_DIRECTORIES)

        if(include_dirs)
            list(FIND include_dirs "${JUCE_MODULES_DIR}" position)

            if(position GREATER_EQUAL 0)
                list(INSERT include_dirs ${position} ${module_roots})
                set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${include_dirs}")
            endif()
        endif()
    endforeach()

    _tardigo_check_repointed("${modules}" "${module_targets}" "${patched_modules_dir}")

    list(JOIN modules ", " module_list)
    message(STATUS "JUCE modules patched in the build tree: ${module_list}")
endfunction()
