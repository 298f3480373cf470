# SPDX-License-Identifier: AGPL-3.0-or-later
# The Python package's tests, with Debian's pytest, on the package as built: the module on
# arrays and files against kalvo-render, and kalvo.distributed on real Dask clusters on the
# loopback address.
foreach(suite module distributed)
    add_test(NAME Python.${suite}
        COMMAND Python3::Interpreter -m pytest -q -p no:cacheprovider "${CMAKE_CURRENT_SOURCE_DIR}/tests/python/test_${suite}.py")
    set_tests_properties(Python.${suite} PROPERTIES
        ENVIRONMENT "PYTHONPATH=${CMAKE_CURRENT_BINARY_DIR}/python;PYTHONDONTWRITEBYTECODE=1;KALVO_RENDER=$<TARGET_FILE:kalvo_render>"
        TIMEOUT 300)
endforeach()
