#ifndef ANK_INSTALL_HUX_CONFPARAM_H
#define ANK_INSTALL_HUX_CONFPARAM_H

// One value of the orchestration configuration (ank.conf, each key
// overridable by the environment), as a fresh text for huxFreeConfParam;
// null with rud_errno set when there is none.
char* huxGetConfParam(const char* name);
void huxFreeConfParam(char* value);

#endif
