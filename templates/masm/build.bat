@echo off
rem Builds hello.exe from hello.asm, in the Developer Command Prompt for
rem Visual Studio ("x64 Native Tools Command Prompt"): ml64 and link.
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
set "LIBRARY=console_checked.lib"
set "ASSEMBLE_DEBUG=/Zi"
set "LINK_DEBUG=/DEBUG"
goto build
:release
set "LIBRARY=console.lib"
set "ASSEMBLE_DEBUG="
set "LINK_DEBUG="

:build
pushd "%~dp0"
ml64 /nologo %ASSEMBLE_DEBUG% /c /I "%CONSOLE_DIR%\include" hello.asm
if errorlevel 1 goto failed
link /nologo %LINK_DEBUG% /ENTRY:Start /SUBSYSTEM:CONSOLE /NODEFAULTLIB hello.obj "%CONSOLE_DIR%\lib\%LIBRARY%" kernel32.lib /OUT:hello.exe
if errorlevel 1 goto failed
popd
echo hello.exe built with %LIBRARY%; run it: hello
exit /b 0

:failed
popd
exit /b 1
