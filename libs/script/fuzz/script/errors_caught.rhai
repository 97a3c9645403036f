let log = [];
try { throw 42; } catch (e) { log.push(e + 1); }
try { throw "bad"; } catch { log.push("caught"); }
try { throw #{code: 7, text: "map"}; } catch (e) { log.push(e.code); }
try { 1 / 0 } catch (e) { log.push([e.type, e.message, e.line, e.position]); }
try { try { throw 1; } catch { throw; } } catch (e) { log.push(e * 10); }
try { [1, 2][5] } catch (e) { log.push(e.message); }
try { undefined_function(1, "a") } catch (e) { log.push(e.message); }
try { undefined_variable } catch (e) { log.push(e.message); }
try { if 1 { 2 } } catch (e) { log.push(e.message); }
try { for x in 5 {} } catch (e) { log.push(e.message); }
try { "a" - 1 } catch (e) { log.push(e.message); }
try { let mm = #{a: 1}; mm.a.b.c = 2; } catch (e) { log.push(e.message); }
log
