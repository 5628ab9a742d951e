object FuzzForm: TFuzzForm
  object Label1: TPickChar
  end
end
