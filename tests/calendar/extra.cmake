# The rotation test pins the numbered copies of all three stores side by side.
list(APPEND TEST_EXTRA_LIBS tolvar_contacts)
