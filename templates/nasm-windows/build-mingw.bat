@echo off
rem Builds hello.exe from hello.nasm with NASM and mingw-w64's gcc, both on
rem the PATH.
rem   build           Debug: the checked library, and debug information
rem   build release   Release: the plain library
setlocal
rem The unpacked zip's top folder, four folders up from this one. A copy of
rem this folder elsewhere names that folder here instead.
set "CONSOLE_DIR=%~dp0..\..\..\.."

if "%~1"=="" goto debug
if /i "%~1"=="debug" goto debug
if /i "%~1"=="release" goto release
echo build.bat: no configuration named %1: give none (Debug) or release
exit /b 2
:debug
set "LIBRARY=console_checked"
set "ASSEMBLE_DEBUG=-g -Fcv8"
goto build
:release
set "LIBRARY=console"
set "ASSEMBLE_DEBUG="

:build
pushd "%~dp0"
nasm -f win64 %ASSEMBLE_DEBUG% -I "%CONSOLE_DIR%\include" -o hello.obj hello.nasm
if errorlevel 1 goto failed
gcc hello.obj -nostartfiles -nostdlib -Wl,--entry,Start -Wl,--subsystem,console -L "%CONSOLE_DIR%\lib" -l%LIBRARY% -lkernel32 -o hello.exe
if errorlevel 1 goto failed
popd
echo hello.exe built with %LIBRARY%; run it: hello
exit /b 0

:failed
popd
exit /b 1
