object FuzzForm: TFuzzFieldsForm
  object Label1: TPickChar
  end
end
