# What a desktop needs beside the programs, and the Debian package (`scripts/package-deb`, `cpack -G DEB`).
#
# Installed with the programs: icons rendered from the SVG at the usual sizes, the manual pages (gzipped),
# the AppStream metainfo, the copyright and changelog files. The package's dependencies are what
# dpkg-shlibdeps finds in the binaries, plus the plugins the player loads at run time, which no binary links.

include(GNUInstallDirs)

# The day PROJECT_VERSION was released: the manual pages and the metainfo's release carry it (and not the
# day of the build, so that two builds of one version give the same files).
set(KESTRUN_RELEASE_DATE "2026-12-13")
set(KESTRUN_APPSTREAM_ID "io.github.kestrun.player")
set(KESTRUN_PACKAGE_NAME "kestrun-player")
set(KESTRUN_ICON_SIZES 16 22 24 32 48 64 128 256)

find_program(KESTRUN_RSVG_CONVERT rsvg-convert REQUIRED)
find_program(KESTRUN_GZIP gzip REQUIRED)

set(packaging_source ${PROJECT_SOURCE_DIR}/packaging/deb)
set(packaging_build ${CMAKE_BINARY_DIR}/packaging)
set(desktop_outputs "")

# Icons.
set(icon_svg ${PROJECT_SOURCE_DIR}/resources/pictures/kestrun-player.svg)
foreach(size IN LISTS KESTRUN_ICON_SIZES)
    set(png ${packaging_build}/icons/${size}x${size}/kestrun-player.png)
    add_custom_command(OUTPUT ${png}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${packaging_build}/icons/${size}x${size}
        COMMAND ${KESTRUN_RSVG_CONVERT} --width=${size} --height=${size} --keep-aspect-ratio
                --output=${png} ${icon_svg}
        DEPENDS ${icon_svg}
        COMMENT "Rendering the ${size}x${size} icon" VERBATIM)
    list(APPEND desktop_outputs ${png})
    install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

# gzip -n: no name nor time stamp in the archive, so the same file gives the same bytes.
function(kestrun_gzipped source output)
    add_custom_command(OUTPUT ${output}
        COMMAND ${KESTRUN_GZIP} -9 -n -c ${source} > ${output}
        DEPENDS ${source}
        COMMENT "Compressing ${output}")
    set(desktop_outputs ${desktop_outputs} ${output} PARENT_SCOPE)
endfunction()

# Manual pages.
set(KESTRUN_MAN_DATE ${KESTRUN_RELEASE_DATE})
foreach(page kestrun-player.1 kestrun-gps.1)
    configure_file(${PROJECT_SOURCE_DIR}/resources/man/${page} ${packaging_build}/man/${page} @ONLY)
    kestrun_gzipped(${packaging_build}/man/${page} ${packaging_build}/man/${page}.gz)
    install(FILES ${packaging_build}/man/${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()

# Copyright and changelog (the package's version is native: changelog.gz, not changelog.Debian.gz).
set(package_docs ${CMAKE_INSTALL_DATAROOTDIR}/doc/${KESTRUN_PACKAGE_NAME})
kestrun_gzipped(${packaging_source}/changelog ${packaging_build}/changelog.gz)
install(FILES ${packaging_build}/changelog.gz ${packaging_source}/copyright DESTINATION ${package_docs})
# kestrun-gps is linked statically on purpose (see cli/CMakeLists.txt).
install(FILES ${packaging_source}/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
        RENAME ${KESTRUN_PACKAGE_NAME})

# AppStream metainfo.
set(metainfo ${packaging_build}/${KESTRUN_APPSTREAM_ID}.metainfo.xml)
configure_file(${PROJECT_SOURCE_DIR}/resources/desktop/${KESTRUN_APPSTREAM_ID}.metainfo.xml.in ${metainfo} @ONLY)
install(FILES ${metainfo} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/metainfo)

add_custom_target(desktop_files ALL DEPENDS ${desktop_outputs})

# The Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${KESTRUN_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Kestrun Player developers")
set(CPACK_PACKAGE_CONTACT "Kestrun Player developers <player@kestrun.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "dash-cam player with GPS track, speed and G-sensor data")
set(CPACK_PACKAGE_DESCRIPTION
    "Kestrun Player plays the MP4, QuickTime and transport-stream files a car
camera writes. It reads the GPS and G-sensor log the camera stored inside
each file and shows it second by second beside the video: the speed, the
distance, the position, a G-sensor graph and a map with the route. A play
list of the files opened survives restarts; a whole memory card opens as one
row per moment. Driving events (hard braking, sharp turns, impacts) are
marked on the seek bar.
.
The package also holds kestrun-gps, which writes the GPS track of dash-cam
files as JSON, GPX, KML, CSV or GeoJSON.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${PROJECT_HOMEPAGE_URL})
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, seen by no linker: Qt Multimedia's GStreamer backend plays MP4 and QuickTime through
# these plugins (qtdemux, h264parse/h265parse, the libav decoders, the audio sinks); libVLC plays transport
# streams through its plugins (demux, decoders, vmem, audio outputs). QtWebEngineProcess, which runs the
# map's web view, needs no entry: libqt6webenginecore6's symbols file makes dpkg-shlibdeps name its package.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "gstreamer1.0-plugins-base, gstreamer1.0-plugins-good, gstreamer1.0-plugins-bad, gstreamer1.0-libav, vlc-plugin-base")
# GStreamer's sound on a PulseAudio or PipeWire desktop (without it, ALSA's).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gstreamer1.0-pulseaudio")
include(CPack)

# The package made and checked: its files and fields, lintian, the metainfo and desktop entry, installed
# into an empty root with dpkg.
add_test(NAME package_deb
    COMMAND ${PROJECT_SOURCE_DIR}/tests/package/check_deb.sh ${PROJECT_SOURCE_DIR} ${CMAKE_BINARY_DIR}
            ${PROJECT_VERSION} ${KESTRUN_APPSTREAM_ID})
set_tests_properties(package_deb PROPERTIES LABELS package TIMEOUT 240)
