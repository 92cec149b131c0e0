# Bundles the font files from the npm packages (installed by scripts/install-deps.sh) as the Qt
# resource "cc_fonts", generated at configure time.
#
# Qt keeps one file per family, weight and style: a second subset file of the same family replaces
# the first. So each family brings one subset: Latin for the Latin faces, Arabic for the two Arabic
# faces (they only ever stand in for Arabic script). Upright faces only.
set(CC_NODE_MODULES ${CMAKE_SOURCE_DIR}/node_modules)
if(NOT EXISTS ${CC_NODE_MODULES}/@fontsource/plus-jakarta-sans OR NOT EXISTS ${CC_NODE_MODULES}/lucide-static/font/lucide.ttf)
  message(FATAL_ERROR "The font packages are missing: run scripts/install-deps.sh (npm ci) first.")
endif()

set(cc_font_files)
foreach(family_subset "plus-jakarta-sans;latin" "fraunces;latin" "jetbrains-mono;latin" "tajawal;arabic" "amiri;arabic")
  list(GET family_subset 0 family)
  list(GET family_subset 1 subset)
  file(GLOB found CONFIGURE_DEPENDS ${CC_NODE_MODULES}/@fontsource/${family}/files/${family}-${subset}-[0-9]*-normal.woff2)
  if(NOT found)
    message(FATAL_ERROR "No ${subset} font files for ${family} under node_modules/@fontsource.")
  endif()
  list(APPEND cc_font_files ${found})
endforeach()

# Registering or opening a WOFF2 face makes FreeType decompress all of it, at start and again for
# every face drawn with; so the files are unpacked to plain TrueType once, here, where Debian's woff2
# tool is installed (scripts/install-deps.sh), and bundled uncompressed, so that the console hands
# the font database the executable's own bytes.
find_program(CC_WOFF2_DECOMPRESS woff2_decompress)
if(CC_WOFF2_DECOMPRESS)
  set(cc_ttf_dir ${CMAKE_BINARY_DIR}/generated/fonts)
  file(MAKE_DIRECTORY ${cc_ttf_dir})
  set(cc_unpacked)
  foreach(f ${cc_font_files})
    get_filename_component(stem ${f} NAME_WE)
    set(ttf ${cc_ttf_dir}/${stem}.ttf)
    if(NOT EXISTS ${ttf} OR ${f} IS_NEWER_THAN ${ttf})
      configure_file(${f} ${cc_ttf_dir}/${stem}.woff2 COPYONLY)
      execute_process(COMMAND ${CC_WOFF2_DECOMPRESS} ${cc_ttf_dir}/${stem}.woff2 RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
      file(REMOVE ${cc_ttf_dir}/${stem}.woff2)
      if(NOT rc EQUAL 0 OR NOT EXISTS ${ttf})
        message(FATAL_ERROR "woff2_decompress could not unpack ${f}")
      endif()
    endif()
    list(APPEND cc_unpacked ${ttf})
  endforeach()
  set(cc_font_files ${cc_unpacked})
else()
  message(WARNING "woff2_decompress not found (Debian package woff2): the fonts stay WOFF2, which starts slower.")
endif()
list(APPEND cc_font_files ${CC_NODE_MODULES}/lucide-static/font/lucide.ttf)
list(SORT cc_font_files)

set(cc_qrc "<!DOCTYPE RCC><RCC version=\"1.0\">\n<qresource prefix=\"/fonts\">\n")
foreach(f ${cc_font_files})
  get_filename_component(name ${f} NAME)
  string(APPEND cc_qrc "  <file alias=\"${name}\" compression-algorithm=\"none\">${f}</file>\n")
endforeach()
string(APPEND cc_qrc "</qresource>\n</RCC>\n")
set(CC_FONTS_QRC ${CMAKE_BINARY_DIR}/generated/cc_fonts.qrc)
# Rewritten only when the list changes, so a re-configure does not rebuild the resource.
file(WRITE ${CC_FONTS_QRC}.in "${cc_qrc}")
configure_file(${CC_FONTS_QRC}.in ${CC_FONTS_QRC} COPYONLY)
target_sources(cc_core PRIVATE ${CC_FONTS_QRC})
