# KALVO_SANITIZE, e.g. "address,undefined": instruments everything built here, JUCE included.
set(KALVO_SANITIZE "" CACHE STRING "Sanitizers to build with, e.g. address,undefined")

if(KALVO_SANITIZE)
    add_compile_options(-fsanitize=${KALVO_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
    add_link_options(-fsanitize=${KALVO_SANITIZE})
endif()
