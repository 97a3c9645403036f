import "lib" as lib;
lib::call();
export let shared = 1;
