# Cross-compiling for 64-bit Windows with Debian's MinGW-w64. The posix thread model is the one
# whose standard library has std::thread and std::mutex, which the core relies on.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(K5861_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${K5861_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${K5861_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${K5861_MINGW_TRIPLET}-windres)

# Headers and libraries come from the MinGW sysroot only; build tools from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${K5861_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# A Qt built for MinGW (-DK5861_QT_MINGW=<folder>) is searched like the sysroot.
if(K5861_QT_MINGW)
  list(APPEND CMAKE_FIND_ROOT_PATH ${K5861_QT_MINGW})
  list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES K5861_QT_MINGW)
endif()

# pkg-config sees only the MinGW libraries: those built from Debian's sources
# (-DK5861_WINDOWS_LIBRARIES=<prefix>, made by scripts/windows-libraries.sh, with their .pc files)
# and the sysroot's, never the build machine's. Their headers and libraries are also found like
# the sysroot's, by find_path and find_library.
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_LIBDIR} "/usr/${K5861_MINGW_TRIPLET}/lib/pkgconfig")
if(K5861_WINDOWS_LIBRARIES)
  set(ENV{PKG_CONFIG_LIBDIR}
      "${K5861_WINDOWS_LIBRARIES}/lib/pkgconfig:/usr/${K5861_MINGW_TRIPLET}/lib/pkgconfig")
  list(APPEND CMAKE_FIND_ROOT_PATH ${K5861_WINDOWS_LIBRARIES})
  list(APPEND CMAKE_PREFIX_PATH ${K5861_WINDOWS_LIBRARIES})
  list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES K5861_WINDOWS_LIBRARIES)
endif()
