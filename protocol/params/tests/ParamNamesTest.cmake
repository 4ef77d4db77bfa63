# cmake/ParamNames.cmake on small lists: names as given (misspelt, dotted,
# with entities), nothing from comments or deeper levels, and a refusal
# when two names would give one constant.
#   cmake -DSOURCE_DIR=<checkout> -DWORK=<folder> -P ParamNamesTest.cmake
cmake_minimum_required(VERSION 3.25)
set(generator ${SOURCE_DIR}/cmake/ParamNames.cmake)
file(MAKE_DIRECTORY ${WORK})

file(WRITE ${WORK}/good.plist [=[<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0">
<!-- a comment with <key>NotAName</key> and a <dict> -->
<dict>
	<key>Camera</key>
	<dict>
		<key>Sharpe</key>
		<dict><key>getID</key><integer>1</integer></dict>
		<!-- <key>Hidden</key> -->
		<key>A&amp;B</key>
		<dict/>
	</dict>
	<key>MC</key>
	<dict>
		<key>g_config.device.is_locked_0</key>
		<dict><key>isParam</key><true/></dict>
	</dict>
</dict>
</plist>
]=])
execute_process(COMMAND ${CMAKE_COMMAND} -DPLIST=${WORK}/good.plist -DOUTPUT=${WORK}/good.h -P ${generator}
                RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the generator refused a good list: ${err}")
endif()
file(READ ${WORK}/good.h header)
foreach(line
    "inline constexpr char kParam_Camera_Sharpe[] = \"Camera_Sharpe\";"
    "inline constexpr char kParam_Camera_A_B[] = \"Camera_A&B\";"
    "inline constexpr char kParam_MC_g_config_device_is_locked_0[] = \"MC_g_config.device.is_locked_0\";")
  string(FIND "${header}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "missing from the header: ${line}\n${header}")
  endif()
endforeach()
foreach(absent NotAName Hidden getID isParam)
  if(header MATCHES "${absent}")
    message(FATAL_ERROR "the header holds ${absent}:\n${header}")
  endif()
endforeach()

# Two names, one constant; and an unclosed comment.
file(WRITE ${WORK}/clash.plist "<plist><dict><key>MC</key><dict><key>a.b</key><dict/><key>a_b</key><dict/></dict></dict></plist>\n")
file(WRITE ${WORK}/open.plist "<plist><dict><key>MC</key><dict><!-- <key>a</key></dict></dict></plist>\n")
foreach(bad clash open)
  execute_process(COMMAND ${CMAKE_COMMAND} -DPLIST=${WORK}/${bad}.plist -DOUTPUT=${WORK}/${bad}.h -P ${generator}
                  RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
  if(rc EQUAL 0)
    message(FATAL_ERROR "the generator took ${bad}.plist")
  endif()
endforeach()
message(STATUS "ParamNames.cmake: names as given, comments skipped, clashes refused")
