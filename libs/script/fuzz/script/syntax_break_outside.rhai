fn f() { fn g() {} }
break;
