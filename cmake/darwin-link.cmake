# The link of a macOS slice (included after the plug-ins are defined).
# Strict: every name the plug-in uses is bound to its own code, to
# libSystem or to libc++, by the stubs of cmake/darwin, two-level, but
# Pd's functions, which are the host's: those are named one by one (-U),
# from the list the Windows import library is made of, and dyld finds them
# in the Pd program. A name that no stub lists fails the link, where
# Pd's usual -undefined dynamic_lookup would bind it to address 0.
file(STRINGS ${PROJECT_SOURCE_DIR}/cmake/pd.def pd_names REGEX "^    [a-z_]")
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/cmake/pd.def)
set(darwin_link -Wl,-twolevel_namespace)
foreach(name IN LISTS pd_names)
  string(REGEX REPLACE "^ +([a-z_]+).*" "\\1" name "${name}")
  list(APPEND darwin_link -Wl,-U,_${name})
endforeach()
target_link_options(tirovane_plugin PRIVATE ${darwin_link})
