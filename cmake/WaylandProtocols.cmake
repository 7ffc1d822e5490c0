# The Wayland protocols the window uses beside the core one, as wayland-scanner makes their
# client headers and glue code from Debian's wayland-protocols at build time. Sets
# wayland_protocol_sources (the glue, C) and wayland_protocol_dir (the headers' folder).
enable_language(C)
find_program(WAYLAND_SCANNER wayland-scanner REQUIRED)
find_path(WAYLAND_PROTOCOLS_DIR stable/xdg-shell/xdg-shell.xml
          PATHS /usr/share/wayland-protocols NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(wayland_protocol_dir ${PROJECT_BINARY_DIR}/wayland-protocols)
set(wayland_protocol_sources)
foreach(xml stable/xdg-shell/xdg-shell.xml unstable/xdg-decoration/xdg-decoration-unstable-v1.xml
        stable/viewporter/viewporter.xml staging/fractional-scale/fractional-scale-v1.xml)
    get_filename_component(name ${xml} NAME_WE)
    set(header ${wayland_protocol_dir}/${name}-client-protocol.h)
    set(code ${wayland_protocol_dir}/${name}-protocol.c)
    add_custom_command(OUTPUT ${header} ${code}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${wayland_protocol_dir}
        COMMAND ${WAYLAND_SCANNER} client-header ${WAYLAND_PROTOCOLS_DIR}/${xml} ${header}
        COMMAND ${WAYLAND_SCANNER} private-code ${WAYLAND_PROTOCOLS_DIR}/${xml} ${code}
        DEPENDS ${WAYLAND_PROTOCOLS_DIR}/${xml} VERBATIM)
    list(APPEND wayland_protocol_sources ${header} ${code})
endforeach()
