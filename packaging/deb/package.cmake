# The Debian package of the Linux build (`cpack -G DEB`): package metadata,
# the documentation files Debian policy asks for, and a -dbgsym package that
# keeps the debug information split off the shipped binaries.
# Debian wants every shared object to name the C library; the web-process
# extension calls none of its functions directly, so the linker's as-needed
# default would leave it out.
if(TARGET vireo-webext)
    target_link_options(vireo-webext PRIVATE "LINKER:--push-state,--no-as-needed,-lc,--pop-state")
endif()

set(MORVELA_MAINTAINER "morvela developers <packages@morvela.example>")

# /usr/share/doc/morvela: copyright, and the changelog gzip-compressed without
# a timestamp (a native package's changelog is changelog.gz). The entry's
# version is the project version; its date honours SOURCE_DATE_EPOCH.
set(doc ${CMAKE_CURRENT_BINARY_DIR}/packaging/deb)
string(TIMESTAMP MORVELA_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.in ${doc}/changelog @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/morvela.1.in ${doc}/morvela.1 @ONLY)
foreach(name changelog morvela.1)
    execute_process(COMMAND gzip -9nc ${doc}/${name} OUTPUT_FILE ${doc}/${name}.gz COMMAND_ERROR_IS_FATAL ANY)
endforeach()
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright ${doc}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${doc}/morvela.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME morvela)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${MORVELA_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop application of the morvela web product")
set(CPACK_PACKAGE_DESCRIPTION
    "morvela shows the morvela web application in a native window through\nWebKitGTK, with a small native command surface for its pages.")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION web)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Run-time dependencies computed from the binaries by dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The web application's video (Media Source Extensions with H.264/AAC and
# VP9/Opus, WebCodecs) needs GStreamer plugins that WebKitGTK's package only
# recommends: without plugins-bad (parsers, OpenH264, AV1) and libav (H.264
# and AAC decoders) that video does not play at all, so they are required.
# dpkg-shlibdeps adds the libraries the binaries link.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "gstreamer1.0-plugins-bad, gstreamer1.0-libav")
# Spell checking needs a dictionary; WebKitGTK loads whichever are installed.
# gl paints video frames through OpenGL (the engine falls back without it);
# nice is WebRTC's connectivity, used by an engine built with WebRTC.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "hunspell-en-us | hunspell-dictionary, gstreamer1.0-gl, gstreamer1.0-nice")
# Binaries are stripped; their debug information goes to
# morvela-dbgsym_<version>_<arch>.ddeb under /usr/lib/debug/.build-id, and
# each stripped binary keeps a debug link to it.
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
include(CPack)
