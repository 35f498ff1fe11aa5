# Writes SHA256SUMS into the package folder `dir` (setup and SUPPORT/ with its six files): the
# list of their hashes that the launcher holds the files against before it copies any. Run
# over the very bytes that are shipped: the build tree's dist/ once it is built, an install's
# package once its programs are stripped.
#   cmake -Ddir=FOLDER -P package_hashes.cmake, or include()d by the install with `dir` set.
set(names setup SUPPORT/GAME.EXE SUPPORT/END.EXE SUPPORT/EGAVGA.bgi SUPPORT/BOLD.chr
          SUPPORT/SANS.chr SUPPORT/TRIP.chr)
set(text "")
foreach(name ${names})
    file(SHA256 "${dir}/${name}" hash)
    string(APPEND text "${hash}  ${name}\n")
endforeach()
file(WRITE "${dir}/SHA256SUMS" "${text}")
# An install lists it with the files it put down (by their place without DESTDIR, `listed_dir`),
# so that its manifest removes it too.
if(DEFINED listed_dir)
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${listed_dir}/SHA256SUMS")
endif()
