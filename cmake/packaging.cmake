# Installing and packaging: `cmake --install` and `cpack -G DEB`.
#
# The installed commands are named hekito, hekito-cfg and hekito-mkdemo: the
# build's own names (host, hostcfg, mkdemo) would clash with Debian's
# commands (`host` is bind9-host's DNS lookup tool), so only the installed
# copies are renamed.
include(GNUInstallDirs)

set(HEKITO_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/hekito)

install(PROGRAMS $<TARGET_FILE:host> DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME hekito)
install(PROGRAMS $<TARGET_FILE:hostcfg> DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME hekito-cfg)
install(PROGRAMS $<TARGET_FILE:mkdemo> DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME hekito-mkdemo)
# Files installed with install(PROGRAMS) are not stripped by
# `cmake --install --strip` or CPACK_STRIP_FILES (only targets are), so the
# package would carry the build's debug information: strip them here when
# a stripped install is asked for.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    foreach(program hekito hekito-cfg hekito-mkdemo)
      execute_process(COMMAND \"${CMAKE_STRIP}\" \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/\${program}\"
                      RESULT_VARIABLE stripped)
      if(NOT stripped EQUAL 0)
        message(FATAL_ERROR \"cannot strip \${program}\")
      endif()
    endforeach()
  endif()
")

# Manual pages are installed compressed, as Debian's policy asks: gzip -9n,
# so that the header carries neither the file's name nor a time stamp and the
# package comes out the same on every build. They are compressed when built,
# so `cmake --install` and cpack install the same files.
find_program(HEKITO_GZIP gzip REQUIRED)
set(HEKITO_MAN_STAGED ${CMAKE_CURRENT_BINARY_DIR}/man)
set(HEKITO_MAN_COMPRESSED)
foreach(page hekito.1 hekito-cfg.1 hekito-mkdemo.1 hekito-lines.cfg.5)
  set(compressed ${HEKITO_MAN_STAGED}/${page}.gz)
  add_custom_command(OUTPUT ${compressed}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${HEKITO_MAN_STAGED}
    COMMAND sh -c "'${HEKITO_GZIP}' -9n -c \"$0\" > \"$1\"" ${CMAKE_CURRENT_SOURCE_DIR}/man/${page} ${compressed}
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/man/${page}
    VERBATIM)
  string(REGEX MATCH "[1-8]$" section ${page})
  install(FILES ${compressed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
  list(APPEND HEKITO_MAN_COMPRESSED ${compressed})
endforeach()
add_custom_target(man_pages ALL DEPENDS ${HEKITO_MAN_COMPRESSED})

file(GLOB HEKITO_GUIDES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/docs/*.md)
install(FILES README.md ${HEKITO_GUIDES} DESTINATION ${HEKITO_DOCDIR})

# The systemd unit names the installed program by its full path, which is
# known only when installing (cpack installs with the prefix /usr whatever
# the build was configured with), so it is written then, straight to its
# place: two installs from one build at the same time (a package and an
# install under another prefix) must not share one staged copy.
install(CODE "
  set(HEKITO_BINDIR \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  set(unit \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/lib/systemd/system/hekito.service\")
  message(STATUS \"Installing: \${unit}\")
  configure_file(\"${CMAKE_CURRENT_SOURCE_DIR}/dist/hekito.service.in\" \"\${unit}\" @ONLY)
")

set(CPACK_PACKAGE_NAME hekito)
set(CPACK_PACKAGE_VERSION 1.26.0)
set(CPACK_PACKAGE_CONTACT "hekito maintainers <hekito@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "multi-line bulletin-board host in the manner of the 1990s Japanese boards")
set(CPACK_PACKAGE_DESCRIPTION
    "hekito serves a local console and up to three telnet, SSH, TCP, serial or pty lines with login,\nmenus, message boards, mail with attachments, XMODEM/YMODEM transfers, chat rooms,\ntelegrams and games. hekito-cfg edits its data files; hekito-mkdemo writes a demo board.")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# The shared libraries the programs link (libc, libstdc++, libtelnet, libssh)
# are found by dpkg-shlibdeps, so a library a new line kind links is declared
# by itself; HEKITO_DEB_DEPENDS adds what the programs need at run time
# without linking it (the package scripts' useradd).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(HEKITO_DEB_DEPENDS "passwd")
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${HEKITO_DEB_DEPENDS}")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "tmux, telnet, openssh-client, lrzsz")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    "${CMAKE_CURRENT_SOURCE_DIR}/dist/postinst;${CMAKE_CURRENT_SOURCE_DIR}/dist/prerm;${CMAKE_CURRENT_SOURCE_DIR}/dist/postrm")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
