// Entry point of the program. Its work lives in the app/ library (varnelapp_main).
#if VARNEL_HAVE_APP
int varnelapp_main(int argc, char** argv);
int main(int argc, char** argv) { return varnelapp_main(argc, argv); }
#else
int main() { return 0; }
#endif
