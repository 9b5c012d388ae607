# Run by CPack on the staged files before it packs them: strips the executables and the panels'
# loadable modules as Debian's own packages are stripped, which also drops the compiler's
# .comment and .note sections.
set(staged "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
file(GLOB executables "${staged}/bin/*" "${staged}/${CPACK_ZELK_MODULE_DIR}/*.so")
foreach(executable IN LISTS executables)
  execute_process(
    COMMAND ${CPACK_ZELK_STRIP} --remove-section=.comment --remove-section=.note --strip-unneeded
            ${executable}
    COMMAND_ERROR_IS_FATAL ANY)
endforeach()
